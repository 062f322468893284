/*
 * Formats and parses numbers, dates and times with a culture's separators and patterns. Integers
 * are parsed without regard to the culture, while grouped output is built as text by GroupDigits.
 * Dates are written and read by walking the same pattern string run by run, so a change to a
 * pattern affects both directions. Parsers trim the text, then need all of it to match, and answer
 * nullopt otherwise. The cultures are constants built on first use.
 */
#include "platform/culture.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace platform {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Returns a view into the caller's text, so it must not outlive that text. All-blank input gives
// an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Signed decimal within [lo, hi]; nullopt on anything else, overflow included.
std::optional<std::int64_t> ParseBounded(std::string_view text, std::int64_t lo, std::int64_t hi) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Reached by empty text and by a lone sign. A second sign, as in "+-5", fails the digit test
    // below.
    if (text.empty()) return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits.
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. At the value
        // -922337203685477580 a digit 8 still passes and gives the minimum exactly, while a digit
        // 9 moves the limit to -922337203685477579 and is refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus is
        // refused rather than negated.
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        value = -value;
    }
    if (value < lo || value > hi) return std::nullopt;
    return value;
}

// Folds ASCII letters only; other bytes must be equal.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Length of the run of equal characters at i, which must lie inside the pattern: "dd.MM" at 0
// gives 2. It is at least 1, so the loops over a pattern always advance.
std::size_t TokenLength(std::string_view pattern, std::size_t i) {
    std::size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == pattern[i]) ++n;
    return n;
}

// The width is a minimum: 7 at width 2 gives "07", but 12 at width 1 stays "12".
std::string Padded(int value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// Values read from a date text. The date parts start at -1 so that a part never read fails the
// final range check, while a missing time part means 0. A meridiem of -1 means no marker was seen.
struct DateFields {
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
    bool twelveHour = false;
    int meridiem = -1;  // 0 am, 1 pm
};

// "-1234567" -> "-1,234,567" for a separator ",".
std::string GroupDigits(const std::string& digits, const std::string& separator) {
    // The sign is kept out of the count; otherwise "-123456" would become "-,123,456".
    const std::size_t start = !digits.empty() && digits[0] == '-' ? 1 : 0;
    std::string out = digits.substr(0, start);
    const std::size_t count = digits.size() - start;
    for (std::size_t i = 0; i < count; ++i) {
        // A separator goes in wherever a multiple of three digits remains. For 1234567 that is at
        // i = 1 (6 left) and i = 4 (3 left); i > 0 keeps one from leading 123456.
        if (i > 0 && (count - i) % 3 == 0) out += separator;
        out += digits[start + i];
    }
    return out;
}

}  // namespace

Culture::Culture(std::string name, std::string groupSeparator, std::string datePattern,
                 std::string timePattern, std::string am, std::string pm, std::string decimalSeparator)
    : _name(std::move(name)),
      _groupSeparator(std::move(groupSeparator)),
      _datePattern(std::move(datePattern)),
      _timePattern(std::move(timePattern)),
      _am(std::move(am)),
      _pm(std::move(pm)),
      _decimalSeparator(std::move(decimalSeparator)) {}

const Culture& Culture::EnUs() {
    static const Culture culture("en-US", ",", "M/d/yyyy", "h:mm:ss tt", "AM", "PM", ".");
    return culture;
}

// Names must match exactly, so "de" gets en-US like other unknown names. The returned references
// stay valid until static objects are destroyed at exit.
const Culture& Culture::Get(std::string_view name) {
    static const Culture german("de-DE", ".", "dd.MM.yyyy", "HH:mm:ss", "", "", ",");
    // This group separator takes three bytes in UTF-8, which is why separators are strings and are
    // compared by their length.
    static const Culture french("fr-FR", "\u202F", "dd/MM/yyyy", "HH:mm:ss", "", "", ",");
    if (name == "de-DE") return german;
    if (name == "fr-FR") return french;
    return EnUs();
}

std::string Culture::FormatInteger(std::int64_t value) const {
    return std::to_string(value);
}

std::optional<std::int32_t> Culture::ParseInt32(std::string_view text) const {
    const auto value = ParseBounded(text, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int64_t> Culture::ParseInt64(std::string_view text) const {
    return ParseBounded(text, std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max());
}

std::string Culture::FormatGrouped(std::int64_t value) const {
    return GroupDigits(std::to_string(value), _groupSeparator);
}

std::string Culture::FormatFixed(double value, int decimals) const {
    // Infinity and NaN have no digits to group, so they take FormatFloat's spelling.
    if (!std::isfinite(value)) return FormatFloat(static_cast<float>(value));
    // The largest double has 309 whole digits; with sign, point, 17 decimals and the NUL that is
    // 329 characters.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 17), value);
    const std::string text = buf;
    const std::size_t point = text.find('.');
    // The whole part is grouped as text: it may not fit an integer type.
    std::string out = GroupDigits(text.substr(0, point), _groupSeparator);
    // In de-DE, 1234.5 with two decimals goes from "1234.50" to "1.234" and then "1.234,50". With
    // no decimals there is no point, and nothing is added.
    if (point != std::string::npos) out += _decimalSeparator + text.substr(point + 1);
    return out;
}

std::string Culture::FormatFloat(float value) const {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-\u221E" : "\u221E";
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same float.
    // 1234.5 becomes "1.2345e+03", which is split into the digits "12345" and the exponent 3 and
    // laid out again below.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const std::size_t e = sci.find('e');
    const int exponent = std::stoi(sci.substr(e + 1));
    std::string mantissa = sci.substr(0, e);
    const bool negative = mantissa.front() == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (IsDigit(c)) digits += c;

    std::string out = negative ? "-" : "";
    // Exponents from -5 to 14 are written in full. Beyond them 1e15 gives "1E+15" and 1e-6 gives
    // "1E-06".
    if (exponent >= 15 || exponent < -5) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += _decimalSeparator + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        out += Padded(exponent < 0 ? -exponent : exponent, 2);
    } else if (exponent < 0) {
        // The exponent of 0.00125 is -3, so two zeros go between the separator and "125".
        out += "0" + _decimalSeparator + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // An exponent of 3 means four whole digits: "12345" splits into "1234" and "5", while "12"
        // is filled up to "1200".
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole) + _decimalSeparator + digits.substr(whole);
        }
    }
    return out;
}

std::optional<float> Culture::ParseFloat(std::string_view text) const {
    text = Trim(text);
    std::string plain;
    // Rewrites the text in the form from_chars reads: in de-DE "1.234,5" becomes "1234.5". Group
    // separators are dropped wherever they stand. In fr-FR '.' is neither separator, so "1.5" is
    // refused.
    for (std::size_t i = 0; i < text.size();) {
        if (!_groupSeparator.empty() && text.substr(i, _groupSeparator.size()) == _groupSeparator) {
            i += _groupSeparator.size();
        } else if (text.substr(i, _decimalSeparator.size()) == _decimalSeparator) {
            plain += '.';
            i += _decimalSeparator.size();
        } else if (text[i] == '.' || text[i] == ',') {
            return std::nullopt;  // the other culture's separator
        } else {
            plain += text[i++];
        }
    }
    // These three spellings are the ones FormatFloat writes, so its special values can be read
    // back.
    if (plain == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (plain == "\u221E") return std::numeric_limits<float>::infinity();
    if (plain == "-\u221E") return -std::numeric_limits<float>::infinity();
    std::string_view digits = plain;
    // from_chars accepts a leading minus but no plus, so one plus is taken off first.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+') return std::nullopt;
    float value = 0;
    const auto res =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    // The pointer test refuses leftovers as in "12abc"; the error code also covers values outside
    // float's range, such as "1e50".
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::string Culture::FormatDateTime(const DateTime& value) const {
    const std::string pattern = _datePattern + " " + _timePattern;
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const std::size_t n = TokenLength(pattern, i);
        switch (c) {
            case 'y':
                out += Padded(value.Year(), n);
                break;
            case 'M':
                out += Padded(value.Month(), n);
                break;
            case 'd':
                out += Padded(value.Day(), n);
                break;
            case 'H':
                out += Padded(value.Hour(), n);
                break;
            case 'h':
                // Hours 0 and 12 both show as 12, and 15 shows as 3.
                out += Padded(value.Hour() % 12 == 0 ? 12 : value.Hour() % 12, n);
                break;
            case 'm':
                out += Padded(value.Minute(), n);
                break;
            case 's':
                out += Padded(value.Second(), n);
                break;
            case 't':
                // The whole marker is written once however long the run of 't' is; noon counts as
                // PM.
                out += value.Hour() < 12 ? _am : _pm;
                break;
            default:
                out.append(n, c);
                break;
        }
        i += n;
    }
    return out;
}

std::optional<DateTime> Culture::ParseDateTime(std::string_view text, DateTimeKind kind) const {
    const std::string pattern = _datePattern + " " + _timePattern;
    text = Trim(text);
    DateFields f;
    std::size_t pos = 0;
    // Reads at pos and moves it past the digits. The limit of four digits at most keeps stoi from
    // overflowing.
    const auto number = [&](std::size_t maxDigits) -> std::optional<int> {
        std::size_t len = 0;
        while (pos + len < text.size() && len < maxDigits && IsDigit(text[pos + len])) ++len;
        if (len == 0) return std::nullopt;
        const int v = std::stoi(std::string(text.substr(pos, len)));
        pos += len;
        return v;
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const std::size_t n = TokenLength(pattern, i);
        i += n;
        if (c == 't') {
            // An empty word means the text has ended. The meridiem then stays -1, and a 12-hour
            // time is refused further down.
            const std::size_t len = _am.size() > _pm.size() ? _am.size() : _pm.size();
            const std::string_view word = text.substr(pos, std::min(len, text.size() - pos));
            if (!_am.empty() && EqualsIgnoreCase(text.substr(pos, _am.size()), _am)) {
                f.meridiem = 0;
                pos += _am.size();
            } else if (!_pm.empty() && EqualsIgnoreCase(text.substr(pos, _pm.size()), _pm)) {
                f.meridiem = 1;
                pos += _pm.size();
            } else if (!word.empty()) {
                return std::nullopt;
            }
            continue;
        }
        if (c == ' ') {
            // One space in the pattern accepts a run of one or more whitespace characters, tabs
            // included.
            if (pos >= text.size() || !IsSpace(text[pos])) return std::nullopt;
            while (pos < text.size() && IsSpace(text[pos])) ++pos;
            continue;
        }
        const char* fields = "yMdHhms";
        // Characters that are not fields, such as '/', '.' and ':', must match the text one for
        // one.
        if (std::string_view(fields).find(c) == std::string_view::npos) {
            for (std::size_t k = 0; k < n; ++k, ++pos)
                if (pos >= text.size() || text[pos] != c) return std::nullopt;
            continue;
        }
        // The run length n sets no width here, so "1/5/2024" and "01/05/2024" both match
        // "M/d/yyyy". Years are taken as written: "24" is the year 24.
        const auto v = number(c == 'y' ? 4 : 2);
        if (!v) return std::nullopt;
        switch (c) {
            case 'y':
                f.year = *v;
                break;
            case 'M':
                f.month = *v;
                break;
            case 'd':
                f.day = *v;
                break;
            case 'H':
                f.hour = *v;
                break;
            case 'h':
                f.hour = *v;
                f.twelveHour = true;
                break;
            case 'm':
                f.minute = *v;
                break;
            case 's':
                f.second = *v;
                break;
        }
    }
    if (pos != text.size()) return std::nullopt;
    if (f.twelveHour) {
        if (f.hour < 1 || f.hour > 12 || f.meridiem < 0) return std::nullopt;
        // 12 AM becomes 12 % 12 + 0 = 0, 12 PM becomes 12 and 3 PM becomes 15.
        f.hour = f.hour % 12 + (f.meridiem == 1 ? 12 : 0);
    }
    // Year and month are tested before DaysInMonth is called, so it gets only a year of at least 1
    // and a month from 1 to 12. This is also where a 30 February is refused.
    if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 ||
        f.day > DateTime::DaysInMonth(f.year, f.month) || f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    return DateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, kind);
}

}  // namespace platform
