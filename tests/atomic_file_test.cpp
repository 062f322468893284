#include "platform/atomic_file.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/temp_dir.hpp"

namespace {
// While set, fsync on a folder fails as a failing disk's would; everything else passes through. This
// program's own fsync stands in front of the C library's for every caller in it.
std::atomic<bool> failFolderFlush{false};
}  // namespace

extern "C" int fsync(int fd) {
    static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat info {};
    if (failFolderFlush && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    return next(fd);
}

namespace fs = std::filesystem;
using platform::AtomicTemporaryPath;
using platform::WriteFileAtomically;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTest, ReplacesTheFileWholeAndLeavesNothingBeside) {
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "sub" / "kept.dat";
    const std::string bytes("first\0second\n", 13);
    ASSERT_TRUE(WriteFileAtomically(file, bytes)) << "creates the missing folder";
    EXPECT_EQ(ReadFile(file), bytes);
    ASSERT_TRUE(WriteFileAtomically(file, "2"));
    EXPECT_EQ(ReadFile(file), "2");
    EXPECT_EQ(NamesIn(file.parent_path()), std::vector<std::string>{"kept.dat"});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

struct PlantedTemporary {
    const char* name;
    std::function<void(const fs::path& temp, const fs::path& other)> plant;
};

// Whatever is left at the temporary name (a crash's half file, or a link someone planted to another
// file) is replaced, never written through: the other file keeps its bytes, the kept file gets the new
// ones with the owner's mode alone, and later saves keep working.
TEST(AtomicFileTest, PlantedTemporaryNamesAreNeverWrittenThrough) {
    const std::vector<PlantedTemporary> cases = {
        {"stale half of a file", [](const fs::path& temp, const fs::path&) { std::ofstream(temp) << "half"; }},
        {"hard link to another file",
         [](const fs::path& temp, const fs::path& other) { fs::create_hard_link(other, temp); }},
        {"symlink to another file",
         [](const fs::path& temp, const fs::path& other) { fs::create_symlink(other, temp); }},
        {"symlink to nowhere",
         [](const fs::path& temp, const fs::path& other) { fs::create_symlink(other.string() + ".new", temp); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path file = dir.path() / "kept.dat";
        const fs::path other = dir.path() / "other.txt";
        std::ofstream(other) << "other";
        fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read);
        c.plant(AtomicTemporaryPath(file), other);
        ASSERT_TRUE(WriteFileAtomically(file, "new"));
        EXPECT_EQ(ReadFile(file), "new");
        EXPECT_EQ(ReadFile(other), "other");
        EXPECT_FALSE(fs::exists(other.string() + ".new"));
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"kept.dat", "other.txt"}));
        ASSERT_TRUE(WriteFileAtomically(file, "again"));
        EXPECT_EQ(ReadFile(file), "again");
    }
}

// Folders the write makes are the owner's alone; a folder that was there keeps its mode.
TEST(AtomicFileTest, FoldersItMakesAreTheOwnersAlone) {
    testing_support::TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const auto oldMask = ::umask(022);
    const bool written = WriteFileAtomically(dir.path() / "a" / "b" / "kept.dat", "new").ok();
    ::umask(oldMask);
    ASSERT_TRUE(written);
    for (const fs::path& folder : {dir.path() / "a", dir.path() / "a" / "b"})
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    EXPECT_EQ(fs::status(dir.path()).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

struct FailureCase {
    const char* name;
    std::function<void(const fs::path& file)> spoil;  // sets up the obstacle
    const char* errorMentions;                        // the file or folder the error must name
};

// Each obstacle makes one step fail; the old file must be untouched and no temporary left behind,
// and the error must say which file it was about.
TEST(AtomicFileTest, EveryFailedStepKeepsTheOldFileAndNamesWhatFailed) {
    const std::vector<FailureCase> cases = {
        {"temporary name taken by a folder",
         [](const fs::path& file) { fs::create_directory(AtomicTemporaryPath(file)); }, ".kept.dat.part"},
        {"target is a folder that cannot be renamed over",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directories(file / "inside");
         },
         "kept.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path file = dir.path() / "kept.dat";
        std::ofstream(file) << "old";
        c.spoil(file);
        const auto before = NamesIn(dir.path());
        const auto result = WriteFileAtomically(file, "new");
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error().find(c.errorMentions), std::string::npos) << result.error();
        EXPECT_EQ(NamesIn(dir.path()), before) << "nothing added or removed";
        EXPECT_FALSE(fs::exists(dir.path() / "elsewhere")) << "a link is never followed";
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(ReadFile(file), "old");
        }
    }
}

// A folder that takes no files is named as the fault, in the same words for every file kept there,
// whoever runs the test (a folder's permissions do not stop root, so these are made otherwise).
TEST(AtomicFileTest, FolderThatTakesNoFilesIsNamed) {
    testing_support::TempDir dir;
    std::ofstream(dir.path() / "plain") << "a file, not a folder";
    const auto first = WriteFileAtomically(dir.path() / "plain" / "kept.dat", "new");
    EXPECT_FALSE(first.ok());
    EXPECT_EQ(first.error(),
              "cannot create the folder " + (dir.path() / "plain").string() + ": Not a directory");
    EXPECT_EQ(WriteFileAtomically(dir.path() / "plain" / "other.dat", "new").error(), first.error());

    // The kernel's own file system exists but takes no new files.
    const auto kernel = WriteFileAtomically("/proc/kept.dat", "new");
    EXPECT_FALSE(kernel.ok());
    EXPECT_TRUE(kernel.error().starts_with("cannot write in the folder /proc: ")) << kernel.error();
    EXPECT_EQ(WriteFileAtomically("/proc/other.dat", "new").error(), kernel.error());
}

// A disk that fills up mid-write: a child process whose file size limit is below the new content.
TEST(AtomicFileTest, ShortWriteKeepsTheOldFileAndRemovesTheTemporary) {
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "kept.dat";
    std::ofstream(file) << "old";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto result = WriteFileAtomically(file, std::string(4096, 'n'));
        _exit(!result.ok() && result.error().find(".kept.dat.part") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was refused with the temporary file named";
    EXPECT_EQ(ReadFile(file), "old");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"kept.dat"});
}

// The folder's flush makes the rename itself durable: when it fails, the new file may not outlive a
// power cut, so the write is reported failed (and the store tries again at its next save point).
TEST(AtomicFileTest, AFailedFolderFlushFailsTheWrite) {
    struct Case {
        const char* name;
        std::function<qv::Status(const fs::path&)> write;
    };
    const Case cases[] = {
        {"one file", [](const fs::path& file) { return WriteFileAtomically(file, "new"); }},
        {"two generations",
         [](const fs::path& file) {
             return platform::WriteFileKeepingPrevious(file, fs::path(file).concat(".prev"), "new");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path file = dir.path() / "kept.dat";
        std::ofstream(file) << "old";
        failFolderFlush = true;
        const auto result = c.write(file);
        failFolderFlush = false;
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error().find("cannot flush the folder " + dir.path().string()), std::string::npos)
            << result.error();
        EXPECT_TRUE(c.write(file).ok());
    }
}

}  // namespace
