// The window's size kept in the data folder between runs: read back as written, and a damaged or
// absurd file is no size at all (the window then opens at its default).
#include <gtest/gtest.h>

#include <fstream>

#include "homes/desktop/WindowSize.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::TempDir;

TEST(WindowSizeTest, SavedSizeReadsBack) {
    TempDir dir;
    const auto file = WindowSize::File(dir.path());
    EXPECT_FALSE(WindowSize::Load(file));
    ASSERT_TRUE((WindowSize{900, 600}.Save(file)));
    ASSERT_TRUE((WindowSize{500, 1300}.Save(file)));  // replaces the last one
    const auto size = WindowSize::Load(file);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 500);
    EXPECT_EQ(size->height, 1300);
}

TEST(WindowSizeTest, DamagedOrOutOfBoundsFileIsNoSize) {
    TempDir dir;
    const auto file = WindowSize::File(dir.path());
    for (const char* text : {"", "900", "900 x", "wide tall", "900 600 7", "0 600", "900 -1", "50 600",
                             "900 99999", "99999999999 600"}) {
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_FALSE(WindowSize::Load(file)) << '"' << text << '"';
    }
}

}  // namespace
