#include "game/Utilities.hpp"

#include <cstdint>

#include "platform/os_bridge.hpp"

void Utilities::OpenNotificationSettings(platform::OsBridge& bridge) {
    using platform::OsRef;
    // NOTE: each handle is owned by an OsRef the moment it exists, so a throw at any later step
    // releases it.
    OsRef activityClass(bridge, bridge.FindClass(mainActivityClassName));
    OsRef activity(bridge, bridge.GetStaticObjectField(activityClass.id(), "currentActivity"));
    OsRef intent(bridge, bridge.NewObject("android.content.Intent", {}));
    const std::string packageName = bridge.CallString(activity.id(), "getPackageName", {});
    bridge.Call(intent.id(), "setAction", {std::string("android.settings.APP_NOTIFICATION_SETTINGS")});
    bridge.Call(intent.id(), "setFlags", {std::int32_t{0x10000000}});
    bridge.Call(intent.id(), "putExtra", {std::string("android.provider.extra.APP_PACKAGE"), packageName});
    bridge.Call(activity.id(), "startActivity", {intent.arg()});
}
