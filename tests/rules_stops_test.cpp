// Stop selection: the order of draws a seed reproduces, the wild suppression on reel 3, and the
// frequencies of the final stops against the probabilities the three rules give.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/random.hpp"
#include "game/rules/Machine.hpp"
#include "game/rules/ParSheet.hpp"

namespace {

constexpr int N = 22;

bool ReelOneShowsWild(int k1) {
    return k1 >= 16 && k1 <= 18;
}
bool Suppressed(int k1, int k2) {
    return ReelOneShowsWild(k1) || k2 == 2;
}

// The rules step by step, each "uniform a..b" one call of the generator.
rules::Stops ByTheRules(engine::Random& random) {
    int k1 = random.Range(0, 21);
    if (k1 == 16 || k1 == 17 || k1 == 18) k1 = random.Range(0, 21);
    int k2 = random.Range(0, 21);
    if (k2 == 2) k2 = random.Range(0, 21);
    int k3 = random.Range(0, 21);
    if (Suppressed(k1, k2)) {
        k3 = random.Range(0, 18);
        if (k3 >= 16) k3 += 3;
    }
    return {k1, k2, k3};
}

TEST(RulesStopsTest, DrawsInTheOrderTheRulesGive) {
    engine::Random game(20261222), twin(20261222);
    for (int i = 0; i < 200000; ++i) ASSERT_EQ(rules::SelectStops(game), ByTheRules(twin)) << "spin " << i;
    // Both consumed the same number of draws.
    EXPECT_EQ(game.NextU64(), twin.NextU64());
}

double ChiSquare(const std::array<long, N>& counts, const std::array<double, N>& p, long total) {
    double chi = 0;
    for (int j = 0; j < N; ++j) {
        if (p[j] == 0) continue;
        const double e = p[j] * total;
        chi += (counts[j] - e) * (counts[j] - e) / e;
    }
    return chi;
}

TEST(RulesStopsTest, FinalStopsFollowTheRulesProbabilities) {
    // Final k1: 1/22 for a value drawn at once, plus (3/22)(1/22) from the redraw.
    std::array<double, N> p1, p2, p3free, p3suppressed;
    for (int j = 0; j < N; ++j) {
        p1[j] = (ReelOneShowsWild(j) ? 0.0 : 1.0 / 22) + 3.0 / 22 / 22;
        p2[j] = (j == 2 ? 0.0 : 1.0 / 22) + 1.0 / 22 / 22;
        p3free[j] = 1.0 / 22;
        p3suppressed[j] = ReelOneShowsWild(j) ? 0.0 : 1.0 / 19;
    }
    const double pSuppressed = 1 - (1 - 9.0 / 484) * (1 - 1.0 / 484);

    constexpr long SPINS = 4000000;
    engine::Random random(99);
    std::array<long, N> c1{}, c2{}, c3free{}, c3suppressed{};
    long suppressed = 0, wildOnReel3WhenSuppressed = 0;
    for (long i = 0; i < SPINS; ++i) {
        const rules::Stops k = rules::SelectStops(random);
        ++c1[k[0]];
        ++c2[k[1]];
        if (Suppressed(k[0], k[1])) {
            ++suppressed;
            ++c3suppressed[k[2]];
            const rules::Column reel3 = rules::ColumnAt(rules::STRIP_A, k[2]);
            for (int symbol : reel3) wildOnReel3WhenSuppressed += symbol == rules::WILD;
        } else {
            ++c3free[k[2]];
        }
    }

    EXPECT_EQ(wildOnReel3WhenSuppressed, 0);
    for (int j = 16; j <= 18; ++j) EXPECT_EQ(c3suppressed[j], 0);

    const double sd = std::sqrt(pSuppressed * (1 - pSuppressed) * SPINS);
    EXPECT_LT(std::abs(suppressed - pSuppressed * SPINS), 4.5 * sd);

    // Chi-square quantiles at 99.9 %: 21 degrees of freedom 46.80, 18 degrees 42.31.
    EXPECT_LT(ChiSquare(c1, p1, SPINS), 46.80);
    EXPECT_LT(ChiSquare(c2, p2, SPINS), 46.80);
    EXPECT_LT(ChiSquare(c3free, p3free, SPINS - suppressed), 46.80);
    EXPECT_LT(ChiSquare(c3suppressed, p3suppressed, suppressed), 42.31);
}

}  // namespace

// What the games server accepts as stops is exactly what the stop selection can come to: every
// combination with a chance of its own, and none without.
TEST(RulesStopsTest, CanStopAtIsExactlyWhatTheSelectionReaches) {
    const par::StopDistribution distribution = par::ComputeStopDistribution();
    for (int k1 = -1; k1 <= N; ++k1)
        for (int k2 = -1; k2 <= N; ++k2)
            for (int k3 = -1; k3 <= N; ++k3) {
                const bool onStrips = k1 >= 0 && k1 < N && k2 >= 0 && k2 < N && k3 >= 0 && k3 < N;
                const bool reached = onStrips && distribution[k1][k2][k3] > 0;
                ASSERT_EQ(rules::CanStopAt({k1, k2, k3}), reached) << k1 << ' ' << k2 << ' ' << k3;
            }
}
