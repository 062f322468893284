// One command-line parser for every program of the project, so they all read their arguments the same
// way: long options as `--name VALUE` or `--name=VALUE`, short flags `-x`, `--` ends the options, and
// numbers are taken only when the whole word is a finite number in the allowed range.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A command line that cannot be used; the message names the option or word at fault.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Thrown by a value's handler (and the number readers below) for a value it refuses; the parser adds
// the option's name in front of the message.
class BadValue : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CommandLine {
  public:
    // A flag: `--name`, or `-s` when a short letter is given.
    CommandLine& Flag(std::string name, std::function<void()> onSeen, char shortName = 0);
    // An option with a value: `--name VALUE` or `--name=VALUE` (the value may start with '-').
    CommandLine& Value(std::string name, std::function<void(const std::string&)> onValue);

    // Calls the handlers in the order the options appear; returns the words that are not options (all
    // of them after `--`). Throws UsageError for an unknown option, a missing value, a value given to a
    // flag, or a value its handler refused.
    std::vector<std::string> Parse(int argc, const char* const* argv) const;

  private:
    struct Option {
        std::string name;
        char shortName;
        std::function<void()> onSeen;
        std::function<void(const std::string&)> onValue;
    };
    const Option* Find(std::string_view name) const;
    const Option* FindShort(char letter) const;

    std::vector<Option> _options;
};

// The whole word as a whole number in low..high, else BadValue ("not a whole number in 1..9: 'x'").
std::int64_t ReadWhole(const std::string& text, std::int64_t low, std::int64_t high);
std::uint64_t ReadUnsigned(const std::string& text, std::uint64_t low, std::uint64_t high);
// The whole word as a finite real number in low..high (no NaN, no infinity), else BadValue.
double ReadReal(const std::string& text, double low, double high);

// Refuses the first word that is not an option, for programs that take none.
void RefuseWords(const std::vector<std::string>& words);

}  // namespace cli
