/*
 * Formats and parses dates, integers and floating-point numbers through Culture, using tables of
 * literal expected texts. Dates and floats go both ways, so the text written under a culture must
 * read back under it as the same value. The cultures differ in field order, clock and separators,
 * which makes the same text mean different things or nothing at all. Parsers report bad input as
 * an empty optional, and the tests pin where that line runs.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/culture.hpp"

using platform::Culture;
using platform::DateTime;
using platform::DateTimeKind;

TEST(CultureTest, GeneralDateTimeFormRoundTrips) {
    struct Case {
        const char* culture;
        DateTime value;
        const char* text;
    };
    // The US rows cover the turns of the 12-hour clock: hour 22 is 10 PM, hour 0 is 12 AM and hour
    // 12 is 12 PM. Month, day and hour are unpadded there, while minutes and seconds keep two
    // digits.
    const Case cases[] = {
        {"en-US", DateTime(2026, 12, 22, 22, 37, 33), "12/22/2026 10:37:33 PM"},
        {"en-US", DateTime(2027, 1, 5, 0, 5, 9), "1/5/2027 12:05:09 AM"},
        {"en-US", DateTime(2027, 7, 4, 12, 0, 0), "7/4/2027 12:00:00 PM"},
        {"de-DE", DateTime(2026, 12, 22, 22, 37, 33), "22.12.2026 22:37:33"},
        {"fr-FR", DateTime(2027, 1, 5, 0, 5, 9), "05/01/2027 00:05:09"},
    };
    for (const Case& c : cases) {
        const Culture& culture = Culture::Get(c.culture);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(culture.FormatDateTime(c.value), c.text);
        // The text carries no time zone kind, so the caller names one and the result has to report
        // it back.
        const auto parsed = culture.ParseDateTime(c.text, DateTimeKind::Utc);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.value);
        EXPECT_EQ(parsed->Kind(), DateTimeKind::Utc);
    }
    // A value stored under one culture does not read under another with a different order.
    EXPECT_FALSE(Culture::Get("de-DE").ParseDateTime("12/22/2026 10:37:33 PM", DateTimeKind::Utc));
}

TEST(CultureTest, DateTimeParseRejectsMalformedText) {
    // Each text breaks one rule: empty, no date at all, a day February lacks, month 13, hour 13 on
    // a 12-hour clock, no AM/PM mark, minute 60, and a letter after the mark.
    const Culture& en = Culture::EnUs();
    for (const char* text :
         {"", "garbage", "2/30/2026 1:00:00 PM", "13/1/2026 1:00:00 PM", "12/22/2026 13:00:00 PM",
          "12/22/2026 10:37:33", "12/22/2026 10:60:00 PM", "12/22/2026 10:37:33 PMX"}) {
        EXPECT_FALSE(en.ParseDateTime(text, DateTimeKind::Utc).has_value()) << text;
    }
    // Blanks around the text and a lower-case mark are accepted, unlike stray characters.
    EXPECT_TRUE(en.ParseDateTime("  12/22/2026 10:37:33 pm ", DateTimeKind::Utc).has_value());
}

TEST(CultureTest, IntegerParse) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> as64;
        std::optional<std::int32_t> as32;
    };
    // Blanks around the number and a leading sign are allowed; group separators and fractions are
    // not. Values out of range give nullopt instead of wrapping: 2147483648 is one above the
    // 32-bit maximum, so only the 64-bit parse returns it.
    const Case cases[] = {
        {"12", 12, 12},
        {" -12\t", -12, -12},
        {"+7", 7, 7},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 2147483648LL, std::nullopt},
        {"-2147483648", -2147483648LL, std::numeric_limits<std::int32_t>::min()},
        {"5000000000", 5000000000LL, std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), std::nullopt},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
    };
    const Culture& en = Culture::EnUs();
    for (const Case& c : cases) {
        EXPECT_EQ(en.ParseInt64(c.text), c.as64) << c.text;
        EXPECT_EQ(en.ParseInt32(c.text), c.as32) << c.text;
    }
}

TEST(CultureTest, GroupedNumbers) {
    const Culture& en = Culture::EnUs();
    EXPECT_EQ(en.FormatGrouped(0), "0");
    EXPECT_EQ(en.FormatGrouped(999), "999");
    EXPECT_EQ(en.FormatGrouped(1000), "1,000");
    EXPECT_EQ(en.FormatGrouped(88888888), "88,888,888");
    EXPECT_EQ(en.FormatGrouped(-1234567), "-1,234,567");
    EXPECT_EQ(Culture::Get("de-DE").FormatGrouped(1234567), "1.234.567");
    // An unknown name falls back to en-US instead of failing.
    EXPECT_EQ(Culture::Get("xx-XX").name(), "en-US");
}

// Fixed decimals, rounded, grouped and with the culture's own separators, for figures such as odds.
TEST(CultureTest, FixedDecimals) {
    struct Case {
        const char* culture;
        double value;
        int decimals;
        const char* text;
    };
    // French groups digits with the narrow no-break space U+202F. The last row prints the exact
    // value of the double nearest to 1e25, which is why its lower digits are not zeros.
    const Case cases[] = {
        {"en-US", 1234.5678, 2, "1,234.57"},
        {"de-DE", 1234.5678, 2, "1.234,57"},
        {"fr-FR", 1234.5678, 2, "1\u202F234,57"},
        {"en-US", 999.96, 1, "1,000.0"},      // rounding carries into a new group
        {"en-US", 4082.6, 0, "4,083"},        // no decimal separator without decimals
        {"en-US", -1234567.891, 1, "-1,234,567.9"},
        {"en-US", 0.0, 2, "0.00"},
        {"en-US", 1e25, 0, "10,000,000,000,000,000,905,969,664"},  // beyond any integer type
    };
    for (const Case& c : cases)
        EXPECT_EQ(Culture::Get(c.culture).FormatFixed(c.value, c.decimals), c.text) << c.culture << " " << c.value;
}

TEST(CultureTest, FloatTextForms) {
    struct Case {
        const char* culture;
        float value;
        const char* text;
    };
    // Plain notation holds for 0.0001, while 1.25e-7 and 1e20 switch to an exponent with a sign
    // and at least two digits.
    const Case cases[] = {
        {"en-US", 1.5f, "1.5"},       {"en-US", -0.25f, "-0.25"}, {"en-US", 300.0f, "300"},
        {"en-US", 0.1f, "0.1"},       {"en-US", 1e20f, "1E+20"},  {"en-US", 1.25e-7f, "1.25E-07"},
        {"en-US", 0.0001f, "0.0001"}, {"de-DE", 1.5f, "1,5"},     {"fr-FR", -2.75f, "-2,75"},
    };
    for (const Case& c : cases) {
        const Culture& culture = Culture::Get(c.culture);
        EXPECT_EQ(culture.FormatFloat(c.value), c.text);
        // Exact equality is intended: the text must carry enough digits to give back the very same
        // float.
        EXPECT_EQ(culture.ParseFloat(c.text), c.value) << c.text;
    }
    // Floats may contain group separators, though the integer parsers refuse "1,000".
    EXPECT_EQ(Culture::EnUs().ParseFloat(" 1,234.5 "), 1234.5f);
    // The other culture's decimal point is a group separator here.
    EXPECT_EQ(Culture::Get("de-DE").ParseFloat("1.5"), 15.0f);
    EXPECT_FALSE(Culture::EnUs().ParseFloat("abc").has_value());
}
