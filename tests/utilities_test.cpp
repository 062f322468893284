/*
 * Checks Utilities::OpenNotificationSettings against a fake bridge that logs its calls as text.
 * One test compares the whole log of a successful run; the other fails each call in turn and
 * checks the error text, the releases and that live ends empty.
 */
#include "game/Utilities.hpp"

#include <gtest/gtest.h>

#include "platform/os_bridge.hpp"
#include "tests/support/fake_services.hpp"

namespace {

TEST(OpenNotificationSettings, MakesTheBridgeCallsInOrderAndReleasesEveryHandle) {
    fakes::FakeOsBridge bridge;
    bridge.packageName = "com.morvane.qv";
    const qv::Status opened = Utilities::OpenNotificationSettings(bridge);
    EXPECT_TRUE(opened) << opened.error();

    // The # numbers count handles in the order they were obtained: #1 the class, #2 the activity,
    // #3 the intent. They are released in reverse, and the comparison is exact, so reordering the
    // calls fails the test.
    const fakes::CallLog expected{
        "FindClass " + Utilities::mainActivityClassName,
        "GetStaticObjectField #1 currentActivity",
        "NewObject android.content.Intent",
        "CallString #2 getPackageName",
        "Call #3 setAction \"android.settings.APP_NOTIFICATION_SETTINGS\"",
        "Call #3 setFlags 268435456",
        "Call #3 putExtra \"android.provider.extra.APP_PACKAGE\" \"com.morvane.qv\"",
        "Call #2 startActivity #3",
        "Release #3",
        "Release #2",
        "Release #1",
    };
    EXPECT_EQ(bridge.calls, expected);
    EXPECT_TRUE(bridge.live.empty());
}

// A failure at any of the eight bridge calls reaches the caller, and nothing taken before it is left held.
TEST(OpenNotificationSettings, AFailingStepFailsAndReleasesWhatWasTaken) {
    for (int step = 1; step <= 8; ++step) {
        fakes::FakeOsBridge bridge;
        bridge.failAtCall = step;
        const qv::Status opened = Utilities::OpenNotificationSettings(bridge);
        ASSERT_FALSE(opened) << "step " << step;
        // The failing call is logged too, and steps count from 1: step 3 is calls[2], the
        // NewObject line.
        EXPECT_EQ(opened.error(), "bridge call failed: " + bridge.calls[static_cast<std::size_t>(step) - 1]);
        EXPECT_TRUE(bridge.live.empty()) << "step " << step;
        // Nothing runs after the failing call but the releases.
        for (std::size_t i = static_cast<std::size_t>(step); i < bridge.calls.size(); ++i)
            EXPECT_EQ(bridge.calls[i].rfind("Release", 0), 0u) << "step " << step << ": " << bridge.calls[i];
    }
}

}  // namespace
