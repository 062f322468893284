/*
 * Asks Android to open this game's notification settings by building an intent through the bridge,
 * which finds classes and methods by name. The handles come first, each needed by a later step,
 * then a short list of calls fills the intent and starts it.
 */
#include "game/Utilities.hpp"

#include <cstdint>
#include <vector>

#include "platform/os_bridge.hpp"

qv::Status Utilities::OpenNotificationSettings(platform::OsBridge& bridge) {
    using platform::Own;
    // Each handle is owned the moment it exists, so a failure at any later step releases it.
    const auto activityClass = Own(bridge, bridge.FindClass(mainActivityClassName));
    if (!activityClass) return qv::Fail(activityClass.error());
    const auto activity = Own(bridge, bridge.GetStaticObjectField(activityClass->id(), "currentActivity"));
    if (!activity) return qv::Fail(activity.error());
    const auto intent = Own(bridge, bridge.NewObject("android.content.Intent", {}));
    if (!intent) return qv::Fail(intent.error());
    // The settings page needs to know which app to show, so the name is passed on below as the
    // intent's extra.
    const auto packageName = bridge.CallString(activity->id(), "getPackageName", {});
    if (!packageName) return qv::Fail(packageName.error());
    struct Step {
        platform::OsObjectId object;
        const char* method;
        std::vector<platform::OsValue> args;
    };
    // The order matters: startActivity comes last because it takes the intent as the earlier calls
    // have filled it.
    const Step steps[] = {
        {intent->id(), "setAction", {std::string("android.settings.APP_NOTIFICATION_SETTINGS")}},
        {intent->id(), "setFlags", {std::int32_t{0x10000000}}},
        {intent->id(), "putExtra", {std::string("android.provider.extra.APP_PACKAGE"), *packageName}},
        {activity->id(), "startActivity", {intent->arg()}},
    };
    // The first failed call ends the loop, so an intent that could not be filled is never started.
    for (const Step& step : steps)
        if (qv::Status called = bridge.Call(step.object, step.method, step.args); !called) return called;
    return {};
}
