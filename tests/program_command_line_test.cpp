// The command lines of the built programs (the game, qv-par, qv-promo-server): what each refuses, with
// the message that names the option or script line and the exit code, and the options every program
// answers the same way.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using program::Command;
using program::Execute;
using program::Output;

// Runs the game where its resources folder looks empty: a bind mount in a mount namespace of the
// child's own, so nothing else sees it. False when the system does not allow one.
bool HideResources(const fs::path& work) {
    // The folder lies in the run's own temporary folder and stays empty, so the search for Images
    // finds nothing there.
    const fs::path empty = work / "no-resources";
    fs::create_directories(empty);
    // The order matters. The child first gets its own mount namespace, then marks the whole tree
    // private, because on a shared tree the last mount would spread back to the parent's
    // namespace. Only then is the empty folder laid over the resources. The && stops at the first
    // refusal.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(empty.c_str(), QV_RESOURCE_DIR, nullptr, MS_BIND, nullptr) == 0;
}

// One command line that must be refused, with the evidence expected. The optional members at the
// end serve the few rows that need a changed environment.
struct BadInput {
    const char* what;
    std::string program;
    std::vector<std::string> args;  // "{work}" and "{script}" stand for the run's folder and script file
    std::string script;             // the script file's text
    // 2 when the command line is refused, including a script file that cannot be read; 1 when a
    // script line is wrong or something needed, such as the data folder or the resources, is not
    // there.
    int status;
    std::string message;  // part of standard error
    // Environment variables taken away from the program, such as DISPLAY for the row that must
    // find no screen.
    std::vector<std::string> unset = {};
    // Preparation made in the child, so that the test process keeps its own mounts. A false result
    // means the system does not allow it, and the row is skipped.
    std::function<bool(const fs::path& work)> inChild = nullptr;
    // A second piece of standard error, searched for apart from message because the two need not
    // be adjacent.
    std::string alsoMentions = "";
};

// Works on copies, so the table keeps its marks and each run fills in its own folder.
std::vector<std::string> Expand(const std::vector<std::string>& args, const fs::path& work) {
    std::vector<std::string> out;
    for (std::string arg : args) {
        // At most one occurrence of each mark is replaced per argument, wherever it stands:
        // "{script}/data" becomes a path below script.txt, a plain file, where no folder can be
        // made.
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{work}", work.string()},
                                          {"{script}", (work / "script.txt").string()}})
            if (auto at = arg.find(mark); at != std::string::npos) arg.replace(at, mark.size(), value);
        out.push_back(arg);
    }
    return out;
}

// The result still carries its marks and has to pass through Expand before a program sees it. The
// extra options go last.
std::vector<std::string> Headless(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--headless", "--script", "{script}", "--data-dir", "{work}/data"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Held as std::string so that comparing a row's program with GAME compares the text of the paths.
const std::string GAME = program::PATH;
const std::string PAR = program::PAR_PATH;
const std::string SERVER = program::PROMO_SERVER_PATH;

// The rows need no order among themselves, since each gets a fresh folder and a new process. Most
// messages are fragments, chosen to include the option or the script line number; a change of
// wording in a program has to be followed here.
std::vector<BadInput> BadInputs() {
    // A valid script that prints a line to standard output when it is played. In a row that must
    // be refused, an empty output therefore shows that play never got that far.
    const std::string run = "state -\n";
    return {
        // The game's options.
        {"unknown option", GAME, {"--bogus"}, "", 2, "quorvex: unknown option '--bogus'"},
        {"a word that is no option", GAME, {"stray"}, "", 2, "unexpected argument 'stray'"},
        {"-- ends the options", GAME, {"--", "--help"}, "", 2, "unexpected argument '--help'"},
        {"missing value", GAME, {"--data-dir"}, "", 2, "--data-dir needs a value"},
        {"value given to a flag", GAME, {"--headless=yes"}, "", 2, "--headless takes no value"},
        {"seed not a number", GAME, {"--seed", "abc"}, "", 2, "--seed: not a whole number"},
        {"negative seed", GAME, {"--seed=-1"}, "", 2, "--seed: not a whole number"},
        {"seed past 64 bits", GAME, {"--seed", "18446744073709551616"}, "", 2, "--seed: not a whole number"},
        {"seed with trailing text", GAME, {"--seed", "12x"}, "", 2, "--seed: not a whole number"},
        {"empty screen", GAME, {"--size", "0x100"}, "", 2, "--size: not a whole number in 1..16384"},
        {"screen without x", GAME, {"--size", "640"}, "", 2, "--size: takes WxH"},
        {"dpi NaN", GAME, {"--dpi", "nan"}, "", 2, "--dpi: not a finite number"},
        {"dpi infinite", GAME, {"--dpi", "inf"}, "", 2, "--dpi: not a finite number"},
        {"dpi 1e38", GAME, {"--dpi=1e38"}, "", 2, "--dpi: not a finite number in 0..10000"},
        {"safe area NaN", GAME, {"--safe-area", "nan,0,10,10"}, "", 2, "--safe-area: not a finite number"},
        {"safe area infinite",
         GAME,
         {"--safe-area", "0,0,inf,10"},
         "",
         2,
         "--safe-area: not a finite number"},
        {"safe area 1e38", GAME, {"--safe-area", "0,0,10,1e38"}, "", 2, "--safe-area: not a finite number"},
        {"safe area of three numbers", GAME, {"--safe-area", "1,2,3"}, "", 2, "--safe-area: takes X,Y,W,H"},
        {"safe area past the screen's edge",
         GAME,
         {"--safe-area", "600,0,100,100"},
         "",
         2,
         "--safe-area: 600,0,100,100 is not inside the 640x1136 screen"},
        {"safe area past a given screen",
         GAME,
         {"--size", "1080x2400", "--safe-area", "0,80,1080,2400"},
         "",
         2,
         "is not inside the 1080x2400 screen"},
        {"promotion address not https",
         GAME,
         {"--cross-url", "http://127.0.0.1/"},
         "",
         2,
         "--cross-url: takes an https"},
        {"headless without a script", GAME, {"--headless"}, "", 2, "--headless needs --script FILE"},
        {"script without headless", GAME, {"--script", "{script}"}, run, 2, "--script goes with --headless"},
        {"script that is a folder",
         GAME,
         {"--headless", "--script", "{work}"},
         "",
         2,
         "is a folder, not a script"},
        {"script that is missing",
         GAME,
         {"--headless", "--script", "{work}/none.txt"},
         "",
         2,
         "/none.txt' (No such file or directory)"},
        {"history of a data folder that does not exist",
         GAME,
         {"--history", "--data-dir", "{work}/mistyped"},
         "",
         1,
         "/mistyped does not exist (check --data-dir; a game played there makes it)"},
        {"notifications of a data folder that does not exist",
         GAME,
         {"--print-notifications", "--data-dir", "{work}/mistyped"},
         "",
         1,
         "/mistyped does not exist (check --data-dir; a game played there makes it)"},

        // Script lines.
        {"extra words on a line", GAME, Headless(), "wait 0.1\ntap 1 2 3\n" + run, 1,
         "script line 2: tap takes X Y"},
        {"words after pause", GAME, Headless(), "pause now\n", 1, "script line 1: pause takes no words"},
        {"unknown command", GAME, Headless(), "fly away\n", 1, "script line 1: unknown command fly"},
        {"tap at NaN", GAME, Headless(), "tap nan 0\n", 1, "script line 1: tap: not a finite number"},
        {"wait for ever", GAME, Headless(), "wait 1e9\n", 1,
         "script line 1: wait: not a finite number in 0..3600"},
        {"wait NaN", GAME, Headless(), "wait nan\n", 1, "script line 1: wait: not a finite number"},
        {"clock NaN", GAME, Headless(), "clock +nan\n", 1, "script line 1: clock: not a finite number"},
        {"clock infinite", GAME, Headless(), "clock +inf\n", 1, "script line 1: clock: not a finite number"},
        {"clock 1e300", GAME, Headless(), "clock +1e300\n", 1, "script line 1: clock: not a finite number"},
        {"clock without +", GAME, Headless(), "clock 60\n", 1, "script line 1: clock takes +SECONDS"},
        {"screenshot into no folder", GAME, Headless(), "screenshot /proc/none/shot.png\n", 1,
         "script line 1: cannot write /proc/none/shot.png: cannot open the file"},
        {"two clock moves past the tick count", GAME, Headless(), "clock +9e11\nclock +9e11\n", 1,
         "script line 1: clock: not a finite number"},
        {"clock moves adding up past a century", GAME, Headless(),
         "clock +3000000000\nwait 0.1\nclock +3000000000\n", 1,
         "script line 3: clock moves at most 3155760000 seconds"},

        // What the game cannot start without.
        {"data folder that cannot be written",
         GAME,
         {"--headless", "--script", "{script}", "--data-dir", "{script}/data"},
         run,
         1,
         "quorvex: error: the data folder cannot be written: cannot create the folder "},
        {"no display and no --headless",
         GAME,
         {"--data-dir", "{work}/data"},
         "",
         1,
         "quorvex: error: no display to open a window on (DISPLAY unset or unreachable); play without one with --headless --script FILE, or in a virtual display with xvfb-run",
         {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
        {"resources not found",
         GAME,
         Headless(),
         run,
         1,
         "quorvex: error: cannot find the game's resources (looked for an Images folder in ",
         {},
         HideResources,
         QV_RESOURCE_DIR},

        // The tools read their command lines the same way.
        {"qv-par unknown option", PAR, {"--bogus"}, "", 2, "qv-par: unknown option '--bogus'"},
        {"qv-par spins not a number",
         PAR,
         {"--simulate", "abc"},
         "",
         2,
         "qv-par: --simulate: not a whole number"},
        {"qv-par value given to a flag", PAR, {"--json=1"}, "", 2, "qv-par: --json takes no value"},
        {"qv-par threads out of range",
         PAR,
         {"--simulate=10", "--threads=0"},
         "",
         2,
         "--threads: not a whole number in 1..1024"},
        {"server port not a number",
         SERVER,
         {"--port", "abc"},
         "",
         2,
         "qv-promo-server: --port: not a whole number"},
        {"server port out of range",
         SERVER,
         {"--port=70000"},
         "",
         2,
         "--port: not a whole number in 0..65535"},
        {"server timeout not a number",
         SERVER,
         {"--timeout", "abc"},
         "",
         2,
         "--timeout: not a finite number"},
        {"server timeout NaN", SERVER, {"--timeout", "nan"}, "", 2, "--timeout: not a finite number"},
        {"server without certificate",
         SERVER,
         {"--port", "0"},
         "",
         2,
         "--cert FILE and --key FILE are needed"},
    };
}

TEST(ProgramCommandLineTest, EveryBadInputIsRefusedNamingWhatIsWrong) {
    for (const BadInput& c : BadInputs()) {
        SCOPED_TRACE(c.what);
        program::TempFolder work;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the program starts. Rows without a script get an empty file.
        std::ofstream(work.path / "script.txt") << c.script;
        std::vector<std::string> args = {c.program};
        // Every run of the game points its promotion address at a closed loopback port.
        if (c.program == GAME) args.insert(args.end(), {"--cross-url", program::LOOPBACK_CROSS_URL});
        const auto given = Expand(c.args, work.path);
        // The row's own words go last. "--data-dir" without a value must be the final argument, or
        // the next word would be taken for its value, and after "--" a later option would count as
        // a stray word.
        args.insert(args.end(), given.begin(), given.end());
        std::function<bool()> inChild;
        // Captures by reference, which holds because the row and the folder both outlive the call
        // to Execute. A row without preparation passes an empty function.
        if (c.inChild) inChild = [&] { return c.inChild(work.path); };
        const Output run = Execute(work.path, {args, c.unset, inChild});
        // No row expects 125, so it cannot be mistaken for a refusal. The loop goes on by hand
        // because GTEST_SKIP would leave the whole test and drop the remaining rows.
        if (run.status == 125) {
            std::printf("[ skipped  ] %s: this system allows no private mount\n", c.what);
            continue;
        }
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The first and the last match are at the same place only when the message appears once.
        EXPECT_EQ(run.err.find(c.message), run.err.rfind(c.message)) << "said once: " << run.err;
        EXPECT_NE(run.err.find(c.alsoMentions), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "nothing is played after a refusal";
    }
}

TEST(ProgramCommandLineTest, HelpAndVersionAnswerOnEveryProgram) {
    for (const std::string& path : {GAME, PAR, SERVER}) {
        SCOPED_TRACE(path);
        program::TempFolder work;
        const Output help = Execute(work.path, {path, "--help"});
        EXPECT_EQ(help.status, 0);
        // Matches both "Usage: " and "usage: ".
        EXPECT_NE(help.out.find("sage: "), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos);
        // The short form has to give exactly the same text as the long one.
        EXPECT_EQ(Execute(work.path, {path, "-h"}).out, help.out);

        const Output version = Execute(work.path, {path, "--version"});
        EXPECT_EQ(version.status, 0);
        // Expects a space and major version 1; a new major version needs a change here.
        EXPECT_NE(version.out.find(" 1."), std::string::npos) << version.out;
    }
}

// Seed 0 is a seed like any other: two runs with it play the same spin (it used to mean "from the clock").
TEST(ProgramCommandLineTest, SeedZeroPlaysTheSameSpinTwice) {
    std::vector<std::string> reels;
    for (int i = 0; i < 2; ++i) {
        // A new folder for each run, so nothing the first run saved can influence the second.
        program::TempFolder work;
        // The tap starts the spin, the wait gives it six seconds to finish, and "state -" then
        // prints the one line that is read below.
        const auto run = program::RunScript(work.path, "tap 240 -400\nwait 6\nstate -\n", {"--seed=0"});
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.lines.size(), 1u);
        // Without this check, two runs in which the tap missed would agree on their unspun reels
        // and pass.
        EXPECT_EQ(program::Number(run.lines[0], "_spinCount"), 1);
        reels.push_back(program::Value(run.lines[0], "_reelIndex"));
    }
    EXPECT_EQ(reels[0], reels[1]);
}

// -v adds the start-up details, -q leaves only errors; every line names the program.
TEST(ProgramCommandLineTest, VerboseAndQuietSetWhatIsLogged) {
    struct Case {
        std::vector<std::string> level;
        bool adapters, warning;
    };
    // Default: warnings but no adapter lines. With -v both appear, with --quiet neither.
    const Case cases[] = {{{}, false, true}, {{"-v"}, true, true}, {{"--quiet"}, false, false}};
    for (const Case& c : cases) {
        program::TempFolder work;
        // An output stream does not create folders, so the data folder has to exist before the
        // damaged file is put into it.
        fs::create_directories(work.path / "data");
        std::ofstream(work.path / "data" / "preferences.dat") << "damaged";
        std::ofstream(work.path / "script.txt") << "wait 1\n";
        std::vector<std::string> args = {GAME, "--cross-url", program::LOOPBACK_CROSS_URL};
        const auto given = Expand(Headless(c.level), work.path);
        args.insert(args.end(), given.begin(), given.end());
        const Output run = Execute(work.path, args);
        SCOPED_TRACE(run.err);
        // Damaged preferences are worth a warning but do not stop the game, even when --quiet
        // hides the warning.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err.find("quorvex: Adapter: ") != std::string::npos, c.adapters);
        EXPECT_EQ(run.err.find("quorvex: warning: Preferences file preferences.dat is damaged") !=
                      std::string::npos,
                  c.warning);
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);) {
            // Lines about this variable come from system libraries and carry no program name, so
            // they are let through.
            const bool fromTheSystem = line.find("XDG_RUNTIME_DIR") != std::string::npos;
            EXPECT_TRUE(fromTheSystem || line.starts_with("quorvex: ")) << line;
        }
    }
}

// A window on a data folder it cannot write plays on and says so once in the log (the notice on the
// screen is the other time): no other line about the folder, and no count of repeats at the end.
TEST(ProgramCommandLineTest, AWindowOnAnUnwritableFolderSaysSoOnce) {
    program::TempFolder work;
    // A folder below a plain file cannot be created by any user, root included, whereas permission
    // bits would not hold root back.
    std::ofstream(work.path / "plain-file") << "";
    const fs::path folder = work.path / "plain-file" / "data";
    // No --headless here, so a window is opened; the frame limit ends the run, as there is no
    // script to do it.
    const Output run = Execute(work.path, {GAME, "--data-dir", folder.string(), "--quit-after-frames", "60",
                                           "--cross-url", program::LOOPBACK_CROSS_URL});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> aboutTheFolder;
    std::istringstream lines(run.err);
    // The temporary path picks out the lines about this folder, whatever their wording, so a
    // second message phrased differently is counted too.
    for (std::string line; std::getline(lines, line);)
        if (line.find((work.path / "plain-file").string()) != std::string::npos) aboutTheFolder.push_back(line);
    // Stops the test here when nothing was found, since the next check reads the first element.
    ASSERT_EQ(aboutTheFolder.size(), 1u) << run.err;
    EXPECT_NE(aboutTheFolder[0].find("the data folder cannot be written, so progress will not be kept"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("said "), std::string::npos) << run.err;
}

// The sound library's own lines (ALSA's, eight of them on a machine without a sound card) stay off
// the terminal; with -v they come as the game's verbose lines. Every line names the program.
TEST(ProgramCommandLineTest, LibraryLinesOnlyWithVerbose) {
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "-v" : "default");
        program::TempFolder work;
        // The variable is set in the child only and replaces any value it had, so the sound
        // library is used even where the machine is set up for another driver.
        Command command{{GAME, "--data-dir", (work.path / "data").string(), "--quit-after-frames", "3",
                         "--cross-url", program::LOOPBACK_CROSS_URL},
                        {},
                        [] { return setenv("SDL_AUDIODRIVER", "alsa", 1) == 0; }};
        // Goes at the end, after the value of --cross-url, so it is read as an option of its own.
        if (verbose) command.args.push_back("-v");
        const Output run = Execute(work.path, command);
        EXPECT_EQ(run.status, 0) << run.err;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(line.starts_with("quorvex: ")) << line;
            // With -v the ALSA lines are allowed but not demanded, because a machine with a
            // working sound card may have none.
            if (!verbose) {
                EXPECT_EQ(line.find("quorvex: ALSA: "), std::string::npos) << line;
            }
        }
    }
}

}  // namespace
