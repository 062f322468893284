/*
 * Checks which addresses the opener accepts, using a table of addresses and expected verdicts.
 * Only the static check is called, so the test opens nothing.
 */
#include "platform/address_opener.hpp"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* url;
    bool allowed;
};

// The scheme matches in either case but must match whole, so "market-evil" fails. It needs "://"
// with something after it, and control characters such as a newline or 0x7f refuse an otherwise
// good address.
TEST(AddressOpener, OpensOnlyStoreAndWebAddresses) {
    const AddressCase cases[] = {
        {"market://details?id=com.morvane.qv", true},
        {"market://search?q=pub:Morvane Interactive", true},
        {"itms-apps://itunes.example/app/id1480123456", true},
        {"https://morvane.example/promo", true},
        {"HTTPS://morvane.example/", true},
        {"http://morvane.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;end", false},
        {"sms://123", false},
        {"https:", false},
        {"https://", false},
        {"https:/host", false},
        {"//host/path", false},
        {"no scheme at all", false},
        {"", false},
        {"https://host/\n--option", false},
        {"https://host/\x7f", false},
        {"market-evil://x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::AddressOpener::IsAllowedAddress(c.url), c.allowed) << c.url;
}

}  // namespace
