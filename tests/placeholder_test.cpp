/*
 * Checks that two generators built from the same seed give equal draws.
 */
#include <gtest/gtest.h>

#include "engine/random.hpp"

TEST(RandomTest, SameSeedSameDraws) {
    engine::Random a(7), b(7);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Range(0, 21), b.Range(0, 21));
}
