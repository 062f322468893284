/*
 * Prints the exact figures, and beside them the simulated ones when a simulation is passed, as
 * text tables or a JSON list. Both writers walk the sheet entry by entry and get the distance
 * between exact and simulated values from Compare, in standard errors. Text rows go through a
 * printf-style helper with fixed column widths, while JSON figures pass through a filter that
 * keeps non-finite values out.
 */
#include "par_report.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "game/rules/WinType.hpp"

namespace par {

namespace {

constexpr int TYPES = rules::WIN_TYPE_COUNT;

// Argument types must match the format exactly, as nothing converts them: %Lf needs a long double,
// %s a C string rather than a std::string. Output past 255 characters is cut, so callers build
// long text piece by piece.
std::string Format(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// A JSON number; non-finite values (a deviation with no spread) become null.
std::string Number(long double value) {
    // An infinity comes from Compare when the standard error is 0 yet the figures differ; JSON has
    // no way to write it.
    if (!std::isfinite(value)) return "null";
    return Format("%.15Lg", value);
}

std::string Pays(int type) {
    const int index = rules::WIN_TYPES[type].payIndex;
    // Must come before the table look-ups, which a negative index would send outside the array.
    if (index < 0) return "-";
    if (rules::PaysTimesLineNumber(index)) return Format("%d x line", rules::PAY_TABLE[index]);
    return Format("%d", rules::PAY_TABLE[index]);
}

void WriteSummary(std::ostream& out, const ParSheet& sheet, const Simulation* simulation) {
    out << "Lines  RTP             Hit frequency   Std dev per spin (credits)\n";
    for (const ParFigures& f : sheet)
        out << Format("%5d  %.12Lf  %.12Lf  %.9Lf\n", f.lines, f.rtp, f.hitFrequency, f.stdDevPerSpin);
    if (!simulation) return;

    // No thread count here: the figures are the same on any number of threads, and so is the text.
    out << Format("\nSimulated: %llu spins, seed %llu, in blocks of %llu\n",
                  static_cast<unsigned long long>(simulation->spins),
                  static_cast<unsigned long long>(simulation->seed),
                  static_cast<unsigned long long>(BLOCK_SPINS));
    out << "Lines  RTP        diff/SE  Hit freq.  diff/SE  Std dev    diff/SE\n";
    // Entry i must stand for i + 1 lines in both arrays, or the comparison would pair figures for
    // different bets.
    for (int i = 0; i < MAX_LINES; ++i) {
        const SimulatedFigures& s = simulation->figures[i];
        const Deviation d = Compare(sheet[i], s, simulation->spins);
        out << Format("%5d  %.7Lf  %+6.2Lf   %.7Lf  %+6.2Lf   %9.5Lf  %+6.2Lf\n", s.lines, s.rtp, d.rtp,
                      s.hitFrequency, d.hitFrequency, s.stdDevPerSpin, d.stdDevPerSpin);
    }
}

void WriteTypes(std::ostream& out, const ParFigures& f, const Simulation* simulation) {
    out << Format("\n%d line%s: lines of each win type per spin and share of the return\n", f.lines,
                  f.lines == 1 ? "" : "s");
    out << "Type  Combination        Pays         Lines per spin    Share of return";
    out << (simulation ? "   Simulated        diff/SE\n" : "\n");
    const SimulatedFigures* s = simulation ? &simulation->figures[f.lines - 1] : nullptr;
    // The empty Deviation is a filler that is never printed, because the rows below read it only
    // when s is set.
    const Deviation d = s ? Compare(f, *s, simulation->spins) : Deviation{};
    for (int t = 0; t < TYPES; ++t) {
        // Shares are fractions, so 0.25 prints as 25.000000 %.
        out << Format("%4d  %-17s  %-11s  %.12Lf  %12.6Lf %%", t, rules::WIN_TYPES[t].name, Pays(t).c_str(),
                      f.lineTypeExpected[t], 100 * f.returnShare[t]);
        if (s) out << Format("   %.12Lf  %+6.2Lf", s->lineTypeExpected[t], d.lineTypeExpected[t]);
        out << "\n";
    }
}

// The win type number becomes a string key, and a comma goes in front of each entry but the first,
// as in {"0": 0.5, "1": null}.
std::string TypeObject(const std::array<long double, TYPES>& values) {
    std::string text = "{";
    for (int t = 0; t < TYPES; ++t)
        text += (t ? ", \"" : "\"") + std::to_string(t) + "\": " + Number(values[t]);
    return text + "}";
}

}  // namespace

void WriteText(std::ostream& out, const ParSheet& sheet, const Simulation* simulation) {
    out << "QUORVEX PAR sheet: exact over all 22 x 22 x 22 stop combinations, 1 credit per line\n\n";
    WriteSummary(out, sheet, simulation);
    for (const ParFigures& f : sheet) WriteTypes(out, f, simulation);
}

void WriteJson(std::ostream& out, const ParSheet& sheet, const Simulation* simulation) {
    out << "[\n";
    for (int i = 0; i < MAX_LINES; ++i) {
        const ParFigures& f = sheet[i];
        out << "  {\"lines\": " << f.lines << ", \"rtp\": " << Number(f.rtp)
            << ", \"hit_frequency\": " << Number(f.hitFrequency)
            << ", \"std_dev_per_spin\": " << Number(f.stdDevPerSpin)
            << ",\n   \"line_type_expected\": " << TypeObject(f.lineTypeExpected)
            << ",\n   \"return_share\": " << TypeObject(f.returnShare);
        // Without a simulation both keys are left out rather than written as null, so a reader has
        // to test for their presence.
        if (simulation) {
            const SimulatedFigures& s = simulation->figures[i];
            const Deviation d = Compare(f, s, simulation->spins);
            out << ",\n   \"simulated\": {\"spins\": " << simulation->spins << ", \"rtp\": " << Number(s.rtp)
                << ", \"hit_frequency\": " << Number(s.hitFrequency)
                << ", \"std_dev_per_spin\": " << Number(s.stdDevPerSpin)
                << ", \"line_type_expected\": " << TypeObject(s.lineTypeExpected) << "}"
                << ",\n   \"difference_in_standard_errors\": {\"rtp\": " << Number(d.rtp)
                << ", \"hit_frequency\": " << Number(d.hitFrequency)
                << ", \"std_dev_per_spin\": " << Number(d.stdDevPerSpin)
                << ", \"line_type_expected\": " << TypeObject(d.lineTypeExpected) << "}";
        }
        // JSON allows no comma after the last element, so the final object goes without one.
        out << "}" << (i + 1 < MAX_LINES ? "," : "") << "\n";
    }
    out << "]\n";
}

}  // namespace par
