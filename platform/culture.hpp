// The device culture's text forms: integers, grouped numbers and the general date-time form.
// en-US by default ("12/22/2026 10:37:33 PM", group separator ",").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.hpp"

namespace platform {

class Culture {
public:
    static const Culture& EnUs();
    // A culture by name ("en-US", "de-DE", "fr-FR"...); unknown names give en-US.
    static const Culture& Get(std::string_view name);

    const std::string& name() const { return _name; }
    const std::string& groupSeparator() const { return _groupSeparator; }

    // Decimal integer as stored in preferences ("-12").
    std::string FormatInteger(std::int64_t value) const;
    // Parses an optionally signed decimal integer with surrounding white space; nullopt otherwise
    // or when out of range of the type.
    std::optional<std::int32_t> ParseInt32(std::string_view text) const;
    std::optional<std::int64_t> ParseInt64(std::string_view text) const;

    // Grouped in thousands, at least one digit, no decimals: 88888888 -> "88,888,888".
    std::string FormatGrouped(std::int64_t value) const;

    // Rounded to `decimals` places, grouped in thousands, with the culture's separators: 1234.5678 and 2
    // give "1,234.57" in en-US and "1.234,57" in de-DE.
    std::string FormatFixed(double value, int decimals) const;

    // A single-precision float in its shortest round-trip form ("1.5", "1E+20"; "1,5" in de-DE) and its
    // parse (decimal and group separators of the culture, optional exponent).
    std::string FormatFloat(float value) const;
    std::optional<float> ParseFloat(std::string_view text) const;

    // The general date-time form (short date and long time) and its parse.
    std::string FormatDateTime(const DateTime& value) const;
    std::optional<DateTime> ParseDateTime(std::string_view text, DateTimeKind kind) const;

    Culture(std::string name, std::string groupSeparator, std::string datePattern, std::string timePattern,
            std::string am, std::string pm, std::string decimalSeparator = ".");

private:
    std::string _name;
    std::string _groupSeparator;
    std::string _datePattern;  // e.g. "M/d/yyyy"
    std::string _timePattern;  // e.g. "h:mm:ss tt"
    std::string _am;
    std::string _pm;
    std::string _decimalSeparator;
};

}  // namespace platform
