/*
 * Exercises CacheFolder on real throw-away directories: which names it accepts, how a write
 * replaces a file, what happens when a directory, a link or another user's folder stands in the
 * way, and where the default folder lies. Each test builds its cache below a TempDir of its own,
 * so listing that tree with FilesBelow also shows side effects outside the cache. The last test
 * changes the process environment through ScopedEnv, which has to be in place before
 * CacheFolder::Default is called.
 */
#include "platform/cache_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "support/promo_server.hpp"

namespace {

namespace fs = std::filesystem;
using platform::CacheFolder;

// Everything below root, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    // Directories are listed too, so a cache holding promo.png gives both "cache" and
    // "cache/promo.png".
    for (const auto& entry : fs::recursive_directory_iterator(root))
        files.push_back(fs::relative(entry, root));
    // Iteration order is unspecified; without sorting the lists could not be compared.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CacheFolderTest, OnlyPlainNamesAreUsedAsFileNames) {
    struct Case {
        std::string name;
        bool usable;
    };
    // The two names built from MAX_NAME_LENGTH sit on either side of the limit. The explicit
    // length 10 keeps the NUL and the four characters after it in the name, where a plain literal
    // would end at "promo".
    const Case cases[] = {
        {"promo.png", true},
        {"promo.PNG", true},
        {"game-2_b+c.jpeg", true},
        {"ab", true},
        {std::string(CacheFolder::MAX_NAME_LENGTH, 'a'), true},
        {std::string(CacheFolder::MAX_NAME_LENGTH + 1, 'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {"%2e%2e", false},
        {"a\\b", false},
        {"a/b", false},
        {"../../promo.png", false},
        {std::string("promo\0.png", 10), false},
        {"promo.png?v=2", false},
        {"pr\xc3\xb6mo.png", false},
    };
    testing_support::TempDir dir;
    CacheFolder cache(dir.path() / "cache");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CacheFolder::IsUsableName(c.name), c.usable);
        // Write comes before Exists and Read, which need the file to be there for a usable name.
        EXPECT_EQ(cache.Write(c.name, "bytes"), c.usable);
        EXPECT_EQ(cache.Exists(c.name), c.usable);
        EXPECT_EQ(cache.Read(c.name, 100).has_value(), c.usable);
    }
    // Nothing was written outside the cache folder, and only the usable names inside it.
    std::vector<std::string> expected{"cache"};
    for (const Case& c : cases)
        if (c.usable) expected.push_back("cache/" + c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(dir.path()), expected);
}

TEST(CacheFolderTest, WriteReplacesWholeFiles) {
    testing_support::TempDir dir;
    // Neither folder exists yet, so the queries before the first write must cope with a missing
    // path.
    CacheFolder cache(dir.path() / "deeper" / "cache");
    EXPECT_FALSE(cache.Exists("promo.png"));
    EXPECT_FALSE(cache.Read("promo.png", 100).has_value());

    ASSERT_TRUE(cache.Write("promo.png", std::string("first\0one", 9)));
    EXPECT_EQ(cache.Read("promo.png", 100), std::string("first\0one", 9));
    // Three bytes replace nine, so a tail left over from the old content would show in the next
    // read.
    ASSERT_TRUE(cache.Write("promo.png", "2nd"));
    EXPECT_EQ(cache.Read("promo.png", 100), "2nd");
    // Listing the folder also proves that no partial file stays behind after a write.
    EXPECT_EQ(FilesBelow(cache.path()), std::vector<std::string>{"promo.png"});

    EXPECT_FALSE(cache.Read("promo.png", 2).has_value()) << "a file over the read limit is not read";
    EXPECT_TRUE(cache.Remove("promo.png"));
    EXPECT_FALSE(cache.Exists("promo.png"));
}

TEST(CacheFolderTest, DirectoryOrLinkUnderACachedNameIsNotFollowed) {
    testing_support::TempDir dir;
    CacheFolder cache(dir.path() / "cache");
    fs::create_directories(cache.path() / "promo.png");
    EXPECT_FALSE(cache.Exists("promo.png"));
    EXPECT_FALSE(cache.Read("promo.png", 100).has_value());

    // A link planted where the partial file goes is removed, never written through.
    fs::path outside = dir.path() / "outside";
    // The link's target does not exist, so a write through the link would create it; that is what
    // the check on outside detects.
    fs::create_symlink(outside, cache.path() / ".b.png.part");
    EXPECT_TRUE(cache.Write("b.png", "bytes"));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(cache.Read("b.png", 100), "bytes");
}

}  // namespace

namespace {

// Sets an environment variable for a scope (nullptr: unset), and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // getenv returned. An empty _old means the variable was unset, which differs from set to
        // "".
        if (const char* old = std::getenv(name)) _old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { _old ? ::setenv(_name, _old->c_str(), 1) : ::unsetenv(_name); }

  private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* _name;
    std::optional<std::string> _old;
};

}  // namespace

// Where the cache goes without a usable HOME, and that a folder on the way to it that another user
// made (where they could have put pictures of their own) is never read from or written into.
TEST(CacheFolderTest, TheCacheIsAlwaysAFolderOfTheRunnersOwn) {
    testing_support::TempDir dir;
    {
        const ScopedEnv xdg("XDG_CACHE_HOME", nullptr);
        const ScopedEnv home("HOME", nullptr);
        const CacheFolder cache = CacheFolder::Default(dir.path() / "fallback");
        // A search from position 0 backwards can match only at the start, so 0 would mean the path
        // begins with the shared temporary directory.
        EXPECT_NE(cache.path().string().rfind(fs::temp_directory_path().string(), 0), 0u) << cache.path();
    }
    const ScopedEnv xdg("XDG_CACHE_HOME", dir.path().c_str());
    const CacheFolder cache = CacheFolder::Default(dir.path() / "fallback");
    ASSERT_EQ(cache.path(), dir.path() / "morvane" / "quorvex");
    ASSERT_TRUE(cache.Write("promo.png", "ours"));
    EXPECT_EQ(cache.Read("promo.png", 100), "ours");
    for (const fs::path& made : {dir.path() / "morvane", cache.path()}) {
        SCOPED_TRACE(made);
        // The group argument -1 leaves the group as it is. Changing the owner normally needs root,
        // hence the skip.
        if (::chown(made.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)) != 0)
            GTEST_SKIP() << "cannot give a folder to another user here (not root)";
        EXPECT_FALSE(cache.Read("promo.png", 100));
        EXPECT_FALSE(cache.Write("other.png", "bytes"));
        // Ownership goes back before the next round, so each round tests one foreign folder alone;
        // the read after it shows that the owner was the reason for the refusal.
        ASSERT_EQ(::chown(made.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(cache.Read("promo.png", 100), "ours");
    }
}
