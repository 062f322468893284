// The PAR sheet: its stop probabilities against the stop-selection rules, the exact figures against a
// seeded simulation, and the tool's command line and JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/random.hpp"
#include "par_options.hpp"
#include "par_report.hpp"
#include "game/rules/ParSheet.hpp"
#include "par_simulation.hpp"
#include "tests/support/program_run.hpp"

namespace {

// Checks the PAR code from the bottom up, so that each layer rests on one tested before it. The
// stop distribution is recomputed from the redraw rules in integers, the exact sheet must satisfy
// its own sums, and the simulation is held against that sheet and against a plain loop over the
// game's functions. A simulation is cut into blocks, each with a seed derived from the run's seed
// and the block's index, which is why results may not depend on the thread count. Figures are
// indexed from 0, so index i belongs to a game with i + 1 lines.
TEST(RulesParTest, StopDistributionIsTheRulesProbabilities) {
    // Over 484: reel 1 draws 16..18 again, reel 2 draws 2 again. Over 418 = 22 * 19: reel 3 is uniform
    // over the 19 stops without its wild when reel 1 shows a wild or reel 2 has it in the middle.
    const auto reel1 = [](int k) { return (k >= 16 && k <= 18) ? 3 : 25; };
    // A stop that is never redrawn gets 22/484 at once plus a share of the redraw: 3/484 on reel 1
    // gives 25, 1/484 on reel 2 gives 23. A redrawn stop has the redraw share alone. Both reels
    // add up to 484: 19 * 25 + 3 * 3 and 21 * 23 + 1.
    const auto reel2 = [](int k) { return k == 2 ? 1 : 23; };
    const par::StopDistribution d = par::ComputeStopDistribution();
    std::uint64_t total = 0;
    for (int k1 = 0; k1 < 22; ++k1)
        for (int k2 = 0; k2 < 22; ++k2)
            for (int k3 = 0; k3 < 22; ++k3) {
                const bool suppressed = (k1 >= 16 && k1 <= 18) || k2 == 2;
                // Over 418, 19 stops at 22 and 22 stops at 19 both make a full 418, so the two
                // cases can share one denominator.
                const int reel3 = suppressed ? ((k3 >= 16 && k3 <= 18) ? 0 : 22) : 19;
                ASSERT_EQ(d[k1][k2][k3], std::uint64_t(reel1(k1)) * reel2(k2) * reel3)
                    << k1 << "|" << k2 << "|" << k3;
                total += d[k1][k2][k3];
            }
    // The weights must fill the denominator exactly, 484 * 484 * 418 = 97,919,008; being integers,
    // they leave no room for rounding.
    EXPECT_EQ(total, par::STOP_DENOMINATOR);
}

TEST(RulesParTest, ExactFiguresHangTogether) {
    const par::ParSheet sheet = par::ComputeParSheet();
    for (const par::ParFigures& f : sheet) {
        SCOPED_TRACE(f.lines);
        long double lines = 0, share = 0;
        for (int t = 0; t < rules::WIN_TYPE_COUNT; ++t) {
            lines += f.lineTypeExpected[t];
            share += f.returnShare[t];
        }
        // Each active line ends in exactly one type, so the expected numbers of lines per type add
        // up to the lines played.
        EXPECT_NEAR(static_cast<double>(lines), f.lines, 1e-12);
        EXPECT_NEAR(static_cast<double>(share), 1.0, 1e-12);
        // The return is per unit staked and the mean win per spin, with one unit on each line,
        // hence the factor f.lines.
        EXPECT_NEAR(static_cast<double>(f.rtp * f.lines), static_cast<double>(f.meanWin), 1e-12);
        EXPECT_GT(f.hitFrequency, 0);
        EXPECT_LT(f.hitFrequency, 1);
        // A wild on reel 1 keeps reel 3's wild away, so three wilds on a line can never be drawn.
        EXPECT_EQ(f.lineTypeExpected[1], 0);
    }
    // The middle row is line 1 whatever else is active.
    EXPECT_NEAR(static_cast<double>(sheet[0].lineTypeExpected[0] + sheet[0].hitFrequency), 1.0, 1e-15);
}

// The fixed seed makes the outcome repeatable: a pass or a failure here is not a matter of luck
// from run to run.
TEST(RulesParTest, SeededSimulationAgreesWithTheExactFigures) {
    constexpr double BOUND = 5;  // standard errors
    const par::ParSheet sheet = par::ComputeParSheet();
    const par::Simulation simulation = par::Simulate({4'000'000, 4, 20261222});
    ASSERT_EQ(simulation.spins, 4'000'000u);
    for (int i = 0; i < par::MAX_LINES; ++i) {
        SCOPED_TRACE("lines " + std::to_string(i + 1));
        const par::Deviation d = par::Compare(sheet[i], simulation.figures[i], simulation.spins);
        EXPECT_LT(std::abs(d.rtp), BOUND);
        EXPECT_LT(std::abs(d.hitFrequency), BOUND);
        EXPECT_LT(std::abs(d.stdDevPerSpin), BOUND);
        // Type 1 has an expected count of 0, so a plain division by its standard error would be
        // 0/0. A NaN fails this check too, because comparing it with BOUND is false.
        for (int t = 0; t < rules::WIN_TYPE_COUNT; ++t)
            EXPECT_LT(std::abs(d.lineTypeExpected[t]), BOUND) << t;
        // An absolute limit that does not go through Compare, so a standard error that came out
        // far too large could not hide a wrong return.
        EXPECT_NEAR(static_cast<double>(simulation.figures[i].rtp), static_cast<double>(sheet[i].rtp), 0.05);
    }
}

TEST(RulesParTest, SimulationIsReproducibleAndPlaysEverySpin) {
    const par::Simulation a = par::Simulate({1001, 7, 3});
    const par::Simulation b = par::Simulate({1001, 7, 3});
    const par::Simulation other = par::Simulate({1001, 7, 4});
    EXPECT_EQ(a.threads, 1u);  // one block: one thread plays it
    for (int i = 0; i < par::MAX_LINES; ++i) {
        // Compared without tolerance, since the same seed must give the same value to the last
        // bit.
        EXPECT_EQ(a.figures[i].rtp, b.figures[i].rtp);
        EXPECT_EQ(a.figures[i].lineTypeExpected, b.figures[i].lineTypeExpected);
        // Every spin counted once: each of the L lines has exactly one type.
        long double lines = 0;
        for (long double e : a.figures[i].lineTypeExpected) lines += e;
        EXPECT_NEAR(static_cast<double>(lines), i + 1, 1e-12);
    }
    // Five lines give the most counts to differ in; equal figures would suggest that the seed is
    // ignored.
    EXPECT_NE(a.figures[4].lineTypeExpected, other.figures[4].lineTypeExpected);

    // A single spin.
    const par::Simulation one = par::Simulate({1, 8, 3});
    EXPECT_EQ(one.threads, 1u);
    EXPECT_NEAR(static_cast<double>(one.figures[0].lineTypeExpected[0] + one.figures[0].hitFrequency), 1.0,
                1e-15);
}

TEST(RulesParTest, SimulationCountsWhatPlayingEachSpinWouldCount) {
    // The reference plays spin by spin through the game's own stop selection and line evaluation, block
    // by block; two and a bit blocks, so that a block's start and the short last block are both played.
    constexpr std::uint64_t SPINS = 2 * par::BLOCK_SPINS + 1234, SEED = 99;
    // hits and winSum are indexed by the number of lines played less one, but lineType by the
    // single line; the latter is summed up further down.
    std::uint64_t hits[5]{}, winSum[5]{}, lineType[5][rules::WIN_TYPE_COUNT]{};
    long double squares[5]{};
    std::array<int, 5> type{}, payout{};
    std::array<rules::Markers, 5> markers{};
    engine::Random random;
    for (std::uint64_t n = 0; n < SPINS; ++n) {
        // Reseeding at each block start mirrors the simulation, where a block's draws must not
        // depend on the blocks before it.
        if (n % par::BLOCK_SPINS == 0) random.Seed(par::BlockSeed(SEED, n / par::BLOCK_SPINS));
        rules::EvaluateLines(rules::WindowAt(rules::SelectStops(random)), 5, 1, type, payout, markers);
        std::uint64_t win = 0;
        // One evaluation of five lines serves all five games, because win is a running sum.
        // Payouts 0, 0, 4, 0, 2 give wins 0, 0, 4, 4, 6, so the games with 3, 4 and 5 lines each
        // count a hit.
        for (int l = 0; l < 5; ++l) {
            win += payout[l];
            hits[l] += win > 0;
            winSum[l] += win;
            squares[l] += static_cast<long double>(win) * win;
            ++lineType[l][type[l]];
        }
    }
    // Being a long double, it keeps the divisions below from truncating as integer ones would.
    const long double n = SPINS;
    for (unsigned threads : {1u, 2u}) {
        const par::Simulation simulation = par::Simulate({SPINS, threads, SEED});
        // Three blocks are enough to give two threads work, so the requested number must be used
        // as it stands.
        EXPECT_EQ(simulation.threads, threads);
        for (int l = 0; l < 5; ++l) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", lines " + std::to_string(l + 1));
            const par::SimulatedFigures& f = simulation.figures[l];
            // Multiplying back by n and rounding recovers the whole count behind the frequency, so
            // the comparison is exact in spite of the division.
            EXPECT_EQ(std::llround(f.hitFrequency * n), hits[l]);
            EXPECT_EQ(std::llround(f.rtp * (l + 1) * n), winSum[l]);
            const long double mean = winSum[l] / n;
            // The sample standard deviation: n / (n - 1) corrects the variance taken around the
            // sample's own mean.
            const long double sd = std::sqrt((squares[l] / n - mean * mean) * n / (n - 1));
            EXPECT_NEAR(static_cast<double>(f.stdDevPerSpin), static_cast<double>(sd), 1e-9);
            for (int t = 0; t < rules::WIN_TYPE_COUNT; ++t) {
                std::uint64_t lines = 0;
                for (int k = 0; k <= l; ++k) lines += lineType[k][t];
                EXPECT_EQ(std::llround(f.lineTypeExpected[t] * n), lines) << "type " << t;
            }
        }
    }
}

// Small neighbouring seeds are the hard case: plainly adding seed and block would give seed 0,
// block 1 the same stream as seed 1, block 0. Sorting brings equal values together, so looking at
// neighbours finds any duplicate among the 192.
TEST(RulesParTest, BlockSeedsAreDistinctStreams) {
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t s : {0ull, 1ull, 2ull})
        for (std::uint64_t b = 0; b < 64; ++b) seeds.push_back(par::BlockSeed(s, b));
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end());
}

// The tool's whole output, text and JSON, is the same bytes whatever the number of threads: five blocks
// and a short one, so that every thread count here splits them differently.
TEST(RulesParTest, SimulationPrintsTheSameBytesOnAnyNumberOfThreads) {
    const program::TempFolder work;
    const std::string spins = std::to_string(5 * par::BLOCK_SPINS + 777);
    for (const bool json : {false, true}) {
        std::string first;
        for (const char* threads : {"1", "3", "4"}) {
            SCOPED_TRACE(std::string(json ? "--json, " : "") + threads + " threads");
            std::vector<std::string> args{program::PAR_PATH, "--simulate", spins, "--seed", "7", "--threads",
                                          threads};
            if (json) args.push_back("--json");
            const program::Output run = program::Execute(work.path, args);
            ASSERT_EQ(run.status, 0) << run.err;
            // Without this marker, runs that left out the simulation would also print equal bytes
            // and pass.
            const std::string marker = json ? "\"simulated\"" : "Simulated: " + spins + " spins";
            ASSERT_NE(run.out.find(marker), std::string::npos);
            // The one-thread run becomes the reference. The marker was found in it, so it is not
            // empty and later runs are compared rather than stored.
            if (first.empty())
                first = run.out;
            else
                EXPECT_EQ(run.out, first);
        }
    }
}

struct ArgsCase {
    std::vector<const char*> args;
    bool json, simulate, help;
    std::uint64_t spins;
    unsigned threads;
    std::uint64_t seed;
};

// Puts a program name in front, as main would receive it, so that the cases list just the
// arguments proper.
bool Parse(const std::vector<const char*>& args, par::Options& options, std::string& error) {
    std::vector<const char*> argv{"qv-par"};
    argv.insert(argv.end(), args.begin(), args.end());
    return par::ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

std::string Joined(const std::vector<const char*>& args) {
    std::string joined;
    for (const char* a : args) joined += std::string(a) + " ";
    return joined;
}

TEST(RulesParTest, CommandLine) {
    // Columns follow ArgsCase: json, simulate, help, spins, threads, seed. Options not given must
    // read 0 threads and seed 1, while an explicit seed of 0 is kept. The last case shows that
    // --seed may come before --simulate.
    const ArgsCase cases[]{
        {{}, false, false, false, 0, 0, 1},
        {{"--json"}, true, false, false, 0, 0, 1},
        {{"--help"}, false, false, true, 0, 0, 1},
        {{"--simulate", "5000000"}, false, true, false, 5000000, 0, 1},
        {{"--simulate", "10", "--threads", "3", "--seed", "0", "--json"}, true, true, false, 10, 3, 0},
        {{"--seed", "9", "--simulate", "10"}, false, true, false, 10, 0, 9},
    };
    for (const ArgsCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        // Fresh options for each case, so no setting carries over from the one before.
        par::Options options;
        std::string error;
        ASSERT_TRUE(Parse(c.args, options, error)) << error;
        EXPECT_EQ(options.json, c.json);
        EXPECT_EQ(options.simulate, c.simulate);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.simulation.spins, c.spins);
        EXPECT_EQ(options.simulation.threads, c.threads);
        EXPECT_EQ(options.simulation.seed, c.seed);
    }
}

TEST(RulesParTest, CommandLineFaults) {
    // Covers missing, zero, negative, half-numeric and out-of-range values; the 23-digit number
    // exceeds what 64 bits hold. --threads and --seed are refused without --simulate, even with
    // good values.
    const std::vector<std::vector<const char*>> faults{
        {"--simulate"},
        {"--simulate", "0"},
        {"--simulate", "-5"},
        {"--simulate", "12x"},
        {"--simulate", ""},
        {"--simulate", "99999999999999999999999"},
        {"--simulate", "10", "--threads", "0"},
        {"--simulate", "10", "--threads", "100000"},
        {"--simulate", "10", "--seed"},
        {"--threads", "2"},
        {"--seed", "2"},
        {"--frobnicate"},
    };
    for (const auto& args : faults) {
        par::Options options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << Joined(args);
        EXPECT_FALSE(error.empty()) << Joined(args);
    }
}

// The search resumes one character after each match, so overlapping matches count as well.
int Occurrences(const std::string& text, const std::string& word) {
    int n = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST(RulesParTest, JsonHasFiveObjectsWithTheListedKeys) {
    const par::ParSheet sheet = par::ComputeParSheet();
    std::ostringstream out;
    par::WriteJson(out, sheet, nullptr);
    const std::string json = out.str();
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.substr(json.size() - 2), "]\n");
    // Each key appears once per object, five in all, except "12", which appears twice in each and
    // so makes 10.
    for (const char* key : {"\"lines\": ", "\"rtp\": ", "\"hit_frequency\": ", "\"std_dev_per_spin\": ",
                            "\"line_type_expected\": {\"0\": ", "\"12\": "})
        EXPECT_EQ(Occurrences(json, key), key == std::string("\"12\": ") ? 10 : 5) << key;
    for (int lines = 1; lines <= 5; ++lines)
        EXPECT_EQ(Occurrences(json, "\"lines\": " + std::to_string(lines) + ","), 1);

    // The printed return to player reads back as the computed one.
    const auto at = json.find("\"rtp\": ") + 7;
    // The first match lies in the object for one line, hence sheet[0]; stod stops at the first
    // character that cannot belong to the number.
    EXPECT_NEAR(std::stod(json.substr(at)), static_cast<double>(sheet[0].rtp), 1e-13);

    std::ostringstream withSimulation;
    // So few spins leave rare win types without a single hit, which puts the deviations to the
    // test where counts are zero.
    const par::Simulation simulation = par::Simulate({100, 1, 1});
    par::WriteJson(withSimulation, sheet, &simulation);
    EXPECT_EQ(Occurrences(withSimulation.str(), "\"simulated\": {\"spins\": 100"), 5);
    EXPECT_EQ(Occurrences(withSimulation.str(), "\"difference_in_standard_errors\""), 5);
    // JSON has no literal for either value, so one of them would make the output unreadable to a
    // parser.
    EXPECT_EQ(Occurrences(withSimulation.str(), "nan"), 0);
    EXPECT_EQ(Occurrences(withSimulation.str(), "inf"), 0);
}

}  // namespace
