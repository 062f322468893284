/*
 * Turns argv into handler calls and a list of plain words. A program registers its options through
 * Flag and Value, then Parse looks each dashed word up by its exact text and runs the matching
 * handler at once, so handlers of earlier options have already run when a later word is refused.
 * The number readers refuse a word with BadValue; inside a value's handler Parse turns that into a
 * UsageError naming the option, while a direct caller gets the BadValue itself.
 */
#include "cli/command_line.hpp"

#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace cli {
namespace {

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

template <typename T>
std::string RangeText(T low, T high) {
    // Fifteen digits show a limit such as 1234567.5 as written; the stream's default of six would
    // give 1.23457e+06.
    std::ostringstream s;
    s << std::setprecision(15) << low << ".." << high;
    return s.str();
}

template <typename T>
T ReadInteger(const std::string& text, T low, T high) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [last, fault] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so 12x sets no fault and only last !=
    // end refuses it. A number too large for T comes back as a fault, not wrapped.
    if (text.empty() || fault != std::errc() || last != end || value < low || value > high)
        throw BadValue("not a whole number in " + RangeText(low, high) + ": " + Quoted(text));
    return value;
}

}  // namespace

CommandLine& CommandLine::Flag(std::string name, std::function<void()> onSeen, char shortName) {
    // The name is kept with its leading dashes, since Parse compares it with them. Parse tells a
    // flag from a value option by onSeen being set.
    _options.push_back({std::move(name), shortName, std::move(onSeen), nullptr});
    return *this;
}

CommandLine& CommandLine::Value(std::string name, std::function<void(const std::string&)> onValue) {
    _options.push_back({std::move(name), 0, nullptr, std::move(onValue)});
    return *this;
}

const CommandLine::Option* CommandLine::Find(std::string_view name) const {
    for (const Option& option : _options)
        if (option.name == name) return &option;
    return nullptr;
}

const CommandLine::Option* CommandLine::FindShort(char letter) const {
    for (const Option& option : _options)
        if (option.shortName == letter) return &option;
    return nullptr;
}

std::vector<std::string> CommandLine::Parse(int argc, const char* const* argv) const {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            words.insert(words.end(), argv + i + 1, argv + argc);
            break;
        }
        if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
            const Option* option = FindShort(arg[1]);
            if (!option) throw UsageError("unknown option " + Quoted(arg));
            option->onSeen();
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            // A lone - is a plain word, but a longer single-dash word such as -12 is refused, not
            // split into short flags.
            if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + Quoted(arg));
            words.push_back(arg);
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option* option = Find(name);
        if (!option) throw UsageError("unknown option " + Quoted(name));
        if (option->onSeen) {
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
            option->onSeen();
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next word is taken whatever it looks like, so --low -5 works; ++i keeps the loop
            // from reading it again.
            value = argv[++i];
        } else {
            throw UsageError(name + " needs a value");
        }
        try {
            option->onValue(value);
        } catch (const BadValue& refused) {
            throw UsageError(name + ": " + refused.what());
        }
    }
    return words;
}

std::int64_t ReadWhole(const std::string& text, std::int64_t low, std::int64_t high) {
    return ReadInteger(text, low, high);
}

std::uint64_t ReadUnsigned(const std::string& text, std::uint64_t low, std::uint64_t high) {
    return ReadInteger(text, low, high);
}

double ReadReal(const std::string& text, double low, double high) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [last, fault] = std::from_chars(text.data(), end, value);
    // from_chars also reads inf and nan, and NaN compares false with both limits, so without
    // isfinite it would pass the range test.
    if (text.empty() || fault != std::errc() || last != end || !std::isfinite(value) || value < low ||
        value > high)
        throw BadValue("not a finite number in " + RangeText(low, high) + ": " + Quoted(text));
    return value;
}

void RefuseWords(const std::vector<std::string>& words) {
    if (!words.empty()) throw UsageError("unexpected argument " + Quoted(words.front()));
}

}  // namespace cli
