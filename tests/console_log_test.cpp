// How the log reads on the terminal: the program's name and level on each line, the level threshold,
// and repeated warnings counted instead of repeated.
#include "engine/console_log.hpp"
#include "engine/terminal_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::ConsoleLog;
using engine::LogLevel;

struct Written {
    std::vector<std::string> lines;
    ConsoleLog log{"quorvex", [this](const std::string& line) { lines.push_back(line); }};
};

TEST(ConsoleLogTest, EachLineNamesTheProgramAndLevelAboveTheThreshold) {
    struct Case {
        LogLevel threshold;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {LogLevel::Verbose,
         {"quorvex: detail", "quorvex: note", "quorvex: warning: odd", "quorvex: error: bad"}},
        {LogLevel::Info, {"quorvex: note", "quorvex: warning: odd", "quorvex: error: bad"}},
        {LogLevel::Error, {"quorvex: error: bad"}},
    };
    for (const Case& c : cases) {
        Written w;
        w.log.SetThreshold(c.threshold);
        w.log.Write(LogLevel::Verbose, "detail");
        w.log.Write(LogLevel::Info, "note");
        w.log.Write(LogLevel::Warning, "odd");
        w.log.Write(LogLevel::Error, "bad");
        EXPECT_EQ(w.lines, c.lines);
    }
}

TEST(ConsoleLogTest, ARepeatedWarningIsSaidOnceAndCountedAtTheEnd) {
    Written w;
    for (int i = 0; i < 12; ++i) {
        w.log.Write(LogLevel::Warning, "cannot save");
        w.log.Write(LogLevel::Info, "tick");  // information is never folded
    }
    w.log.Write(LogLevel::Error, "cannot save");  // the same text at another level is another message
    w.log.Write(LogLevel::Warning, "once only");
    w.log.FlushRepeats();
    std::vector<std::string> expected = {"quorvex: warning: cannot save"};
    for (int i = 0; i < 12; ++i) expected.push_back("quorvex: tick");
    expected.push_back("quorvex: error: cannot save");
    expected.push_back("quorvex: warning: once only");
    expected.push_back("quorvex: warning: said 12 times in all: cannot save");
    EXPECT_EQ(w.lines, expected);

    // After the count the slate is clean: the next one is said again.
    w.lines.clear();
    w.log.Write(LogLevel::Warning, "cannot save");
    EXPECT_EQ(w.lines, std::vector<std::string>{"quorvex: warning: cannot save"});
}

TEST(ConsoleLogTest, TrackingIsBoundedAndNewMessagesStillShow) {
    Written w;
    for (std::size_t i = 0; i < ConsoleLog::MAX_TRACKED + 10; ++i)
        w.log.Write(LogLevel::Warning, "w" + std::to_string(i));
    w.log.Write(LogLevel::Warning,
                "w" + std::to_string(ConsoleLog::MAX_TRACKED + 5));  // untracked: said again
    w.log.Write(LogLevel::Warning, "w0");                            // tracked: counted
    EXPECT_EQ(w.lines.size(), ConsoleLog::MAX_TRACKED + 11);
    w.log.FlushRepeats();
    EXPECT_EQ(w.lines.back(), "quorvex: warning: said 2 times in all: w0");
}

}  // namespace

namespace {

// Stored and served text (an address from a server, a name from a file) reaches the terminal with its
// control characters escaped; printable text in any script is left alone.
TEST(TerminalTextTest, ControlCharactersAreEscapedAndTextIsKept) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain https://127.0.0.1/cross/?a=b", "plain https://127.0.0.1/cross/?a=b"},
        {"\x1b]2;title\x07\x1b[2J", "\\e]2;title\\x07\\e[2J"},
        {"two\nlines\ttab\r", "two\\nlines\\ttab\\x0d"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"back\\slash", "back\\\\slash"},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},  // C1 control sequence introducer
        {"Grüße ★ 🎄", "Grüße ★ 🎄"},
        {"\xff\xfe", "\\xff\\xfe"},              // not UTF-8
        {"\xc0\xaf", "\\xc0\\xaf"},              // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},     // a surrogate
        {"cut \xe2\x98", "cut \\xe2\\x98"},      // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(engine::EscapeForTerminal(c.in), c.out) << c.out;

    Written w;
    w.log.Write(LogLevel::Warning, "cannot fetch https://x/\x1b[2J");
    EXPECT_EQ(w.lines, std::vector<std::string>{"quorvex: warning: cannot fetch https://x/\\e[2J"});
}

}  // namespace
