// Saves that start failing while the game runs: a disk that fills up, a folder remounted read-only
// and writes that fail with EIO. In each, the progress saved before the fault stays whole on disk, the
// player is shown the notice once, the game keeps trying, and saving resumes (and is said to) once the
// fault ends; a restart then finds the last spin.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <cstring>
#include <functional>

#include "game/BackingStoreBinding.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/file_preference_storage.hpp"
#include "support/live_program.hpp"
#include "support/program_run.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* SPIN = "tap 240 -400\nwait 6\nstate -\n";
constexpr const char* CLOSE_NOTICE = "tap 0 -59\nwait 0.5\n";

// The game on a data folder, reading its script from a pipe, so that the test can bring a fault on
// and off between two spins.
class LiveGame : public program::LiveProgram {
  public:
    LiveGame(const fs::path& dataDir, const fs::path& errFile, const std::vector<std::string>& env)
        : LiveProgram({program::PATH, "--headless", "--data-dir", dataDir.string(), "--script", "-", "--seed", "7",
                       "--cross-url", program::LOOPBACK_CROSS_URL},
                      env, errFile) {}

    // Sends script lines and returns the next line of output (a state).
    std::string Ask(const std::string& lines) {
        Send(lines);
        return ReadLine(60000);
    }
};

// The spin count the data folder's newest save holds, read as a start would.
int SavedSpinCount(const fs::path& dataDir) {
    platform::FilePreferenceStorage storage(dataDir / "preferences.dat");
    EXPECT_EQ(storage.origin(), platform::FilePreferenceStorage::Origin::Newest);
    BackingStoreBinding binding(storage);
    return SecurityPlayerPrefs::GetInt("PlayCount", -1);
}

bool MountSmallDisk(const fs::path& folder) {
    return mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
}

void RemountReadOnly(const fs::path& folder, bool readOnly) {
    ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=256k"), 0)
        << std::strerror(errno);
}

// Fills the disk to the last byte.
void Fill(const fs::path& filler) {
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "f", 1) > 0) {
    }
    close(fd);
}

struct Fault {
    const char* name;
    bool needsMount;
    std::function<void(const fs::path& data, const fs::path& work)> begin, end;
};

TEST(SaveFaultTest, ProgressSurvivesAFaultMidRunAndSavingResumes) {
    const std::vector<Fault> faults = {
        {"full disk", true, [](const fs::path& data, const fs::path&) { Fill(data / "filler"); },
         [](const fs::path& data, const fs::path&) { fs::remove(data / "filler"); }},
        {"folder remounted read-only", true, [](const fs::path& data, const fs::path&) { RemountReadOnly(data, true); },
         [](const fs::path& data, const fs::path&) { RemountReadOnly(data, false); }},
        {"writes fail with EIO", false,
         [](const fs::path&, const fs::path& work) { std::ofstream(work / "eio-on") << "on"; },
         [](const fs::path&, const fs::path& work) { fs::remove(work / "eio-on"); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        program::TempFolder work;
        const fs::path data = work.path / "data";
        fs::create_directory(data);
        if (fault.needsMount && !MountSmallDisk(data)) {
            std::printf("[ skipped  ] %s: cannot mount a small tmpfs here (%s; needs root)\n", fault.name,
                        std::strerror(errno));
            continue;
        }
        const std::vector<std::string> env = {"LD_PRELOAD=" + std::string(QV_EIO_SHIM),
                                              "QV_EIO_DIR=" + data.string(),
                                              "QV_EIO_SWITCH=" + (work.path / "eio-on").string(),
                                              "ASAN_OPTIONS=verify_asan_link_order=0"};
        {
            LiveGame game(data, work.path / "stderr.txt", env);
            const std::string first = game.Ask(SPIN);
            ASSERT_EQ(program::Value(first, "_spinCount"), "1") << first;
            ASSERT_EQ(SavedSpinCount(data), 1);

            fault.begin(data, work.path);
            const std::string failed = game.Ask(SPIN);
            EXPECT_EQ(program::Value(failed, "_spinCount"), "2");
            EXPECT_EQ(program::Value(failed, "popups"), "[\"alert\"]") << "the notice is shown";
            const std::string failedAgain = game.Ask(std::string(CLOSE_NOTICE) + SPIN);
            EXPECT_EQ(program::Value(failedAgain, "_spinCount"), "3");
            EXPECT_EQ(program::Value(failedAgain, "popups"), "[]") << "shown once, not at every failed save";
            EXPECT_EQ(SavedSpinCount(data), 1) << "the last good save is intact";

            fault.end(data, work.path);
            const std::string kept = game.Ask(SPIN);
            EXPECT_EQ(program::Value(kept, "_spinCount"), "4");
            EXPECT_EQ(program::Value(kept, "popups"), "[\"alert\"]") << "saving works again, and is said to";
            EXPECT_EQ(SavedSpinCount(data), 4);
            EXPECT_EQ(game.Quit(), 0);
        }
        const std::string log = program::ReadAll(work.path / "stderr.txt");
        EXPECT_NE(log.find("Progress is kept again"), std::string::npos) << log;
        LiveGame restarted(data, work.path / "stderr2.txt", {});
        EXPECT_EQ(program::Value(restarted.Ask("state -\n"), "_spinCount"), "4");
        EXPECT_EQ(restarted.Quit(), 0);
        if (fault.needsMount) umount2(data.c_str(), MNT_DETACH);
    }
}

// The start's check writes as much as a save: a full disk is found before play, not at the first save.
TEST(SaveFaultTest, StartOnAFullDiskIsRefusedHeadless) {
    program::TempFolder work;
    const fs::path data = work.path / "data";
    fs::create_directory(data);
    if (!MountSmallDisk(data)) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    Fill(data / "filler");
    const program::Output run = program::Execute(
        work.path, {program::PATH, "--headless", "--data-dir", data.string(), "--script", "/dev/null", "--cross-url",
                    program::LOOPBACK_CROSS_URL});
    umount2(data.c_str(), MNT_DETACH);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
}

}  // namespace
