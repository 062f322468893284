// The generator's bounded draws that the stop selection relies on: uniform over small integer ranges
// and never outside the bounds, for integers and reals, and the same again for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/random.hpp"

namespace {

TEST(RulesRandomTest, IntegerRangeIsUniformAndStaysInBounds) {
    struct Case {
        int a, b;
        double chiSquare99;  // 99 % quantile for b - a degrees of freedom
    };
    const Case cases[]{
        {0, 1, 6.635}, {0, 18, 34.805}, {0, 21, 38.932}, {10, 19, 21.666}, {-3, 3, 16.812}, {2, 4, 9.210},
    };
    constexpr long DRAWS = 2000000;
    engine::Random random(424242);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
        const int values = c.b - c.a + 1;
        std::vector<long> counts(values, 0);
        for (long i = 0; i < DRAWS; ++i) {
            const int x = random.Range(c.a, c.b);
            ASSERT_GE(x, c.a);
            ASSERT_LE(x, c.b);
            ++counts[x - c.a];
        }
        const double e = static_cast<double>(DRAWS) / values;
        double chi = 0;
        for (long n : counts) chi += (n - e) * (n - e) / e;
        EXPECT_LT(chi, c.chiSquare99);
    }
}

TEST(RulesRandomTest, IntegerRangeOfOneValueAndExtremeBounds) {
    engine::Random random(5);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(random.Range(7, 7), 7);
        const int x = random.Range(INT_MIN, INT_MAX);
        (void)x;  // any int is in bounds; the draw must not overflow (checked by the sanitizer build)
        const int y = random.Range(INT_MAX - 1, INT_MAX);
        EXPECT_GE(y, INT_MAX - 1);
    }
}

TEST(RulesRandomTest, RealRangeStaysInBoundsAndCoversIt) {
    struct Case {
        float a, b;
    };
    const Case cases[]{{0.0f, 1.0f}, {-0.1f, 0.3f}, {100.0f, 100.5f}, {-5.0f, -4.9f}, {2.5f, 2.5f}};
    engine::Random random(77);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
        float low = c.b, high = c.a;
        for (int i = 0; i < 1000000; ++i) {
            const float x = random.Range(c.a, c.b);
            ASSERT_GE(x, c.a);
            ASSERT_LE(x, c.b);
            low = std::min(low, x);
            high = std::max(high, x);
        }
        const float tolerance = (c.b - c.a) * 0.001f;
        EXPECT_LE(low, c.a + tolerance);
        EXPECT_GE(high, c.b - tolerance);
    }
}

// Tests and automation runs depend on a seed giving the same draws every time.
TEST(RulesRandomTest, SameSeedSameDraws) {
    engine::Random a(7), b(7);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Range(0, 21), b.Range(0, 21));
}

}  // namespace
