/*
 * Walks every sequence of draws the stop selection can make and turns the integer weights of the
 * resulting stops into figures per number of lines. ComputeParSheet takes the weights from
 * ComputeStopDistribution, hands the combinations of non-zero weight to AddCombination, and lets
 * Figures divide the finished sums. The sums stay in integers until then, so rounding enters at
 * the division alone.
 */
#include "game/rules/ParSheet.hpp"

#include <cmath>
#include <stdexcept>

namespace par {

namespace {

using Wide = unsigned __int128;

// A source of draws that replays one path of choices and opens new branches at choice 0; the caller
// advances the path like an odometer until every branch has been walked.
class DrawPath {
  public:
    // Both ends count, so Range(0, 21) spans 22 values. A draw on the stored path repeats its
    // choice; the first one past it starts at the lowest value.
    int Range(int a, int b) {
        const int span = b - a + 1;
        if (_used == MAX_DRAWS) throw std::logic_error("stop selection draws more often than expected");
        if (_used == _depth) _choice[_depth++] = 0;
        _span[_used] = span;
        return a + _choice[_used++];
    }

    void Restart() { _used = 0; }

    // A path has probability 1 / product, so two draws of 22 and 19 values weigh 22^5 * 19 / 418 =
    // 234256. A product that leaves a remainder would make the weight inexact, hence the throw.
    std::uint64_t Weight() const {
        std::uint64_t product = 1;
        for (int i = 0; i < _used; ++i) product *= static_cast<std::uint64_t>(_span[i]);
        if (STOP_DENOMINATOR % product != 0) throw std::logic_error("draw path outside the denominator");
        return STOP_DENOMINATOR / product;
    }

    // Moves to the next path; false when all have been walked.
    bool Advance() {
        // With spans 2 and 3, choices (0, 2) lose the exhausted second draw and become (1); the
        // next run then opens the second draw at 0 again.
        _depth = _used;
        while (_depth > 0 && _choice[_depth - 1] + 1 == _span[_depth - 1]) --_depth;
        if (_depth == 0) return false;
        ++_choice[_depth - 1];
        return true;
    }

  private:
    static constexpr int MAX_DRAWS = 8;
    int _choice[MAX_DRAWS]{};
    int _span[MAX_DRAWS]{};
    int _depth = 0;
    int _used = 0;
};

// Exact sums over all stop combinations, each term multiplied by its weight.
struct Sums {
    Wide hits = 0;
    Wide win[5]{};  // sum of weight * win^p for p = 0..4
    Wide typeCount[rules::WIN_TYPE_COUNT]{};
    Wide typeCountSquared[rules::WIN_TYPE_COUNT]{};
    Wide typeWin[rules::WIN_TYPE_COUNT]{};
};

long double Ratio(Wide numerator, Wide denominator) {
    return static_cast<long double>(numerator) / static_cast<long double>(denominator);
}

void AddCombination(const rules::Stops& stops, std::uint64_t weight, std::array<Sums, MAX_LINES>& sums) {
    std::array<int, rules::PAYLINES> type{}, payout{};
    std::array<rules::Markers, rules::PAYLINES> markers{};
    rules::EvaluateLines(rules::WindowAt(stops), rules::PAYLINES, 1, type, payout, markers);

    // Lines are evaluated independently, so the first L lines of a five-line evaluation are exactly
    // what a spin with L lines evaluates.
    std::array<int, rules::WIN_TYPE_COUNT> count{};
    std::array<std::uint64_t, rules::WIN_TYPE_COUNT> typeWin{};
    std::uint64_t win = 0;
    for (int lines = 1; lines <= MAX_LINES; ++lines) {
        const int i = lines - 1;
        ++count[type[i]];
        typeWin[type[i]] += static_cast<std::uint64_t>(payout[i]);
        win += static_cast<std::uint64_t>(payout[i]);

        Sums& s = sums[i];
        if (win > 0) s.hits += weight;
        // Starts at win^0, so win[0] collects the total weight; weight 2 and win 3 add 2, 6, 18,
        // 54 and 162.
        Wide power = weight;
        for (Wide& term : s.win) {
            term += power;
            power *= win;
        }
        for (int t = 0; t < rules::WIN_TYPE_COUNT; ++t) {
            s.typeCount[t] += static_cast<Wide>(weight) * count[t];
            // Squared per combination: lines of one spin share their stops, so their variances
            // cannot simply be added.
            s.typeCountSquared[t] += static_cast<Wide>(weight) * count[t] * count[t];
            s.typeWin[t] += static_cast<Wide>(weight) * typeWin[t];
        }
    }
}

ParFigures Figures(int lines, const Sums& s) {
    const Wide d = s.win[0];
    ParFigures f;
    f.lines = lines;
    f.meanWin = Ratio(s.win[1], d);
    f.rtp = f.meanWin / lines;
    f.hitFrequency = Ratio(s.hits, d);
    const long double mu = f.meanWin;
    const long double m2 = Ratio(s.win[2], d), m3 = Ratio(s.win[3], d), m4 = Ratio(s.win[4], d);
    f.stdDevPerSpin = std::sqrt(m2 - mu * mu);
    // The fourth power of (win - mu) expanded, with -4 mu^4 and +mu^4 joined. Wins of 0 and 2 at
    // equal odds give 8 - 16 + 12 - 3 = 1.
    f.winFourthCentralMoment = m4 - 4 * mu * m3 + 6 * mu * mu * m2 - 3 * mu * mu * mu * mu;
    for (int t = 0; t < rules::WIN_TYPE_COUNT; ++t) {
        const long double e = Ratio(s.typeCount[t], d);
        f.lineTypeExpected[t] = e;
        f.lineTypeVariance[t] = Ratio(s.typeCountSquared[t], d) - e * e;
        f.returnShare[t] = s.win[1] == 0 ? 0 : Ratio(s.typeWin[t], s.win[1]);
    }
    return f;
}

}  // namespace

StopDistribution ComputeStopDistribution() {
    StopDistribution distribution{};
    DrawPath path;
    do {
        path.Restart();
        const rules::Stops k = rules::SelectStops(path);
        // Different paths can end on the same stops, so their weights add up.
        distribution[k[0]][k[1]][k[2]] += path.Weight();
    } while (path.Advance());
    return distribution;
}

ParSheet ComputeParSheet() {
    const StopDistribution distribution = ComputeStopDistribution();
    std::array<Sums, MAX_LINES> sums{};
    for (int k1 = 0; k1 < rules::STRIP_LENGTH; ++k1)
        for (int k2 = 0; k2 < rules::STRIP_LENGTH; ++k2)
            for (int k3 = 0; k3 < rules::STRIP_LENGTH; ++k3)
                if (const std::uint64_t w = distribution[k1][k2][k3]) AddCombination({k1, k2, k3}, w, sums);

    ParSheet sheet;
    for (int i = 0; i < MAX_LINES; ++i) sheet[i] = Figures(i + 1, sums[i]);
    return sheet;
}

}  // namespace par
