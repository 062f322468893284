// The shared command-line parser: how options and values are split, what it refuses, and the strict
// number readers every program uses.
#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A parser with one flag (-f / --flag), one value option and a value option whose handler reads a
// number; each call appends what it saw, so a case can compare the whole sequence.
struct Recorder {
    std::vector<std::string> seen;
    cli::CommandLine line;
    Recorder() {
        // The handlers capture this, so a Recorder must stay where it was built: a copy's handlers
        // would still append to the first one's list.
        line.Flag(
                "--flag", [this] { seen.push_back("flag"); }, 'f')
            .Value("--name", [this](const std::string& v) { seen.push_back("name=" + v); })
            .Value("--count", [this](const std::string& v) {
                // ReadWhole runs before anything is appended, so a refused number throws and
                // leaves no "count=" entry.
                seen.push_back("count=" + std::to_string(cli::ReadWhole(v, 1, 9)));
            });
    }
    std::vector<std::string> Parse(std::vector<const char*> args) {
        // The parser takes the first argument as the program's name. The array has no closing null
        // pointer, so the count passed along is its only end mark.
        args.insert(args.begin(), "program");
        auto words = line.Parse(static_cast<int>(args.size()), args.data());
        // Plain words come back after every handler has run, so they stand last in the record:
        // "--count=3 word --flag" gives count=3, flag, word word.
        for (const auto& w : words) seen.push_back("word " + w);
        return seen;
    }
};

TEST(CommandLineTest, OptionsValuesAndWordsInOrder) {
    struct Case {
        std::vector<const char*> args;
        std::vector<std::string> seen;
    };
    // A value is split off at the first equals sign, so "--name=x=y" yields "x=y", and "--name="
    // is an empty value, not a missing one. A lone "-" is a word; "--" is dropped and turns all
    // that follows into words.
    const Case cases[] = {
        {{}, {}},
        {{"--flag", "-f"}, {"flag", "flag"}},
        {{"--name", "a b"}, {"name=a b"}},
        {{"--name=x=y"}, {"name=x=y"}},
        {{"--name="}, {"name="}},
        {{"--name", "-"}, {"name=-"}},
        {{"--name", "--flag"}, {"name=--flag"}},  // a value is taken as it is, dashes and all
        {{"--count=3", "word", "--flag"}, {"count=3", "flag", "word word"}},
        {{"-", "--", "--flag", "-f"}, {"word -", "word --flag", "word -f"}},
    };
    for (const Case& c : cases) {
        // The record grows with each parse, so every case needs a new Recorder.
        Recorder r;
        EXPECT_EQ(r.Parse(c.args), c.seen) << ::testing::PrintToString(c.seen);
    }
}

TEST(CommandLineTest, FaultsNameTheOption) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    // The name in a message is cut before the equals sign, and "-flag" is not read as -f with
    // something after it. The last two rows show a reader's BadValue leaving Parse as a UsageError
    // with the option's name in front.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-flag"}, "unknown option '-flag'"},
        {{"--fla"}, "unknown option '--fla'"},  // no abbreviations
        {{"--flag=1"}, "--flag takes no value"},
        {{"--name"}, "--name needs a value"},
        {{"--count", "10"}, "--count: not a whole number in 1..9: '10'"},
        {{"--count=x"}, "--count: not a whole number in 1..9: 'x'"},
    };
    for (const Case& c : cases) {
        Recorder r;
        try {
            r.Parse(c.args);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const cli::UsageError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_THROW(cli::RefuseWords({"stray"}), cli::UsageError);
    EXPECT_NO_THROW(cli::RefuseWords({}));
}

TEST(CommandLineTest, WholeNumbersAreTheWholeWordInRange) {
    EXPECT_EQ(cli::ReadWhole("-5", -9, 9), -5);
    EXPECT_EQ(cli::ReadWhole("0", 0, 0), 0);
    EXPECT_EQ(cli::ReadUnsigned("18446744073709551615", 0, UINT64_MAX), UINT64_MAX);
    // "10" and "-10" are well formed and miss the range -9..9 by one; the others fail on their
    // form, though some start with a digit that would fit.
    for (const char* bad : {"", " 1", "1 ", "+1", "1x", "0x10", "1.0", "1e3", "10", "-10"})
        EXPECT_THROW(cli::ReadWhole(bad, -9, 9), cli::BadValue) << "'" << bad << "'";
    // Range checks alone would not catch these if the conversion wrapped: -1 would become
    // UINT64_MAX and 18446744073709551616 would become 0, both inside the range.
    for (const char* bad : {"-1", "18446744073709551616", "99999999999999999999999"})
        EXPECT_THROW(cli::ReadUnsigned(bad, 0, UINT64_MAX), cli::BadValue) << bad;
}

TEST(CommandLineTest, RealNumbersAreFiniteAndInRange) {
    EXPECT_DOUBLE_EQ(cli::ReadReal("2.5", 0, 10), 2.5);
    EXPECT_DOUBLE_EQ(cli::ReadReal("1e1", 0, 10), 10);
    EXPECT_DOUBLE_EQ(cli::ReadReal("-0.5", -1, 1), -0.5);
    // "0x1p3" is 8 and "+1" is 1, both within -1..10, so it is their spelling that is refused. NaN
    // compares false with both bounds and needs a test of its own, while "1e400" is too large for
    // a double.
    for (const char* bad : {"", "nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e38", "1e400", "10.01",
                            "2,5", "2.5.", " 2", "0x1p3", "+1"})
        EXPECT_THROW(cli::ReadReal(bad, -1, 10), cli::BadValue) << "'" << bad << "'";
    try {
        // The upper bound must appear in the message with all its digits, not rounded into
        // exponent form.
        cli::ReadReal("1e38", 0, 3155760000);
        ADD_FAILURE() << "1e38 accepted";
    } catch (const cli::BadValue& e) {
        EXPECT_EQ(std::string(e.what()), "not a finite number in 0..3155760000: '1e38'");
    }
}

}  // namespace
