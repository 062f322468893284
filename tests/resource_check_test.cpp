// A start on damaged resources: the program, beside a copy of the build's resources with one file
// missing, emptied or cut short, refuses to start and names that file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/program_run.hpp"

namespace {

namespace fs = std::filesystem;

// The game beside its own copy of the resources, which it finds before the build tree's.
struct Installation {
    // Must stay the first member: members are initialised in declaration order, and both paths
    // below are built from it.
    program::TempFolder work;
    fs::path program = work.path / "quorvex";
    fs::path resources = work.path / "resources";

    Installation() {
        std::error_code ec;
        fs::create_hard_link(program::PATH, program, ec);
        if (ec) fs::copy_file(program::PATH, program);
        fs::create_directories(resources);
        for (const char* part : {"Images", "Fonts", "Sounds"})
            fs::copy(fs::path(QV_RESOURCE_DIR) / part, resources / part, fs::copy_options::recursive);
        fs::copy_file(fs::path(QV_RESOURCE_DIR) / "manifest.list", resources / "manifest.list");
        std::ofstream(work.path / "script.txt") << "state -\nquit\n";
    }

    // Root reads every file whatever its mode: a root test plays as nobody, so that a resource without
    // read permission is one the game cannot read.
    program::Output Start() const {
        if (geteuid() == 0) fs::permissions(work.path, fs::perms::all, fs::perm_options::add);
        const auto asNobody = [] { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); };
        return program::Execute(work.path, {{program.string(), "--headless", "--script", (work.path / "script.txt").string(),
                                             "--data-dir", (work.path / "data").string(), "--cross-url",
                                             program::LOOPBACK_CROSS_URL},
                                            {},
                                            asNobody});
    }
};

void Remove(const fs::path& file) { fs::remove(file); }
void Empty(const fs::path& file) { fs::resize_file(file, 0); }
void CutShort(const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }
void Unreadable(const fs::path& file) { fs::permissions(file, fs::perms::none); }

// The baseline for the next test: it shows that an installation starts when nothing is damaged, so
// a refusal there comes from the damage.
TEST(ResourceCheckTest, AnUndamagedCopyStarts) {
    Installation installation;
    const program::Output run = installation.Start();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"_credit\":300"), std::string::npos) << run.out;
}

TEST(ResourceCheckTest, EachDamagedResourceIsRefusedAtStartByName) {
    struct Case {
        const char* file;  // under the resources
        std::function<void(const fs::path&)> damage;
        std::string said;  // part of standard error
    };
    const Case cases[] = {
        {"Images/bt_spin.png", Remove, "Images/bt_spin.png is missing"},
        {"Images/slices.list", Remove, "Images/slices.list is missing"},
        {"Images/bt_spin.png", Empty, "Images/bt_spin.png is empty"},
        {"Sounds/win.wav", Empty, "Sounds/win.wav is empty"},
        {"Sounds/button.wav", CutShort, "Sounds/button.wav is cut short"},
        {"Fonts/Exo2-Bold.ttf", CutShort, "Fonts/Exo2-Bold.ttf is cut short"},
        {"Fonts/Digital-7MonoA.ttf", Remove, "Fonts/Digital-7MonoA.ttf is missing"},
        {"Images/machine.png", Unreadable, "Images/machine.png cannot be read (Permission denied)"},
        {"Images/slices.list", Unreadable, "Images/slices.list cannot be read (Permission denied)"},
        {"Fonts/DejaVuSans-Bold.ttf", Empty, "Fonts/DejaVuSans-Bold.ttf is empty"},
        {"Fonts/DejaVuSans-Bold.ttf", CutShort, "Fonts/DejaVuSans-Bold.ttf is cut short"},
        {"manifest.list", Remove, "manifest.list (the list of the game's resources) is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        Installation installation;
        const fs::path file = installation.resources / c.file;
        ASSERT_TRUE(fs::exists(file));
        c.damage(file);
        const program::Output run = installation.Start();
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("quorvex: error: the game's resources in"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << "the script ran: " << run.out;
    }
}

}  // namespace
