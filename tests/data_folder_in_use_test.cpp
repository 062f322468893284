// One game a data folder, as the program keeps it: a second start on a folder a game plays on says
// which game holds it and exits with its own status, touching nothing; once the first has gone, the
// second plays on what the first kept.
#include <gtest/gtest.h>

#include "support/live_program.hpp"
#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;

TEST(DataFolderInUseTest, ASecondGameOnTheFolderIsRefusedAndNamesTheFirst) {
    program::TempFolder work;
    const fs::path data = work.path / "data";
    const std::vector<std::string> headless = {
        program::PATH, "--headless", "--data-dir", data.string(), "--cross-url", program::LOOPBACK_CROSS_URL,
        "--seed",      "7"};
    std::vector<std::string> live = headless;
    live.insert(live.end(), {"--script", "-"});
    program::LiveProgram first(live, {}, work.path / "first.err");
    first.Send("tap 240 -400\nwait 8\nstate -\n");
    const std::string played = first.ReadLine(60000);
    ASSERT_EQ(program::Value(played, "_spinCount"), "1") << played;
    const std::string saved = program::ReadAll(data / "preferences.dat");

    {
        std::vector<std::string> second = headless;
        second.insert(second.end(), {"--script", "/dev/null"});
        const program::Output run = program::Execute(work.path, {second});
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("is in use by a headless game (process " + std::to_string(first.pid()) + ")"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(program::ReadAll(data / "preferences.dat"), saved) << "the second start wrote nothing";
    }
    EXPECT_EQ(first.Quit(), 0);

    std::vector<std::string> after = headless;
    after.insert(after.end(), {"--script", "-"});
    program::LiveProgram again(after, {}, work.path / "again.err");
    again.Send("state -\n");
    EXPECT_EQ(program::Value(again.ReadLine(60000), "_spinCount"), "1");
    EXPECT_EQ(again.Quit(), 0);
}

}  // namespace
