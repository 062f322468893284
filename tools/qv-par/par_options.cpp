#include "par_options.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace par {

namespace {

constexpr std::uint64_t MAX_THREADS = 1024;
// Far beyond what anyone runs, and low enough that the simulation's 64-bit sums cannot overflow.
constexpr std::uint64_t MAX_SPINS = 1'000'000'000'000;

bool ParseUnsigned(const char* text, std::uint64_t& value) {
    const char* end = text + std::strlen(text);
    if (text == end) return false;
    const auto [last, fault] = std::from_chars(text, end, value);
    return fault == std::errc() && last == end;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    bool threadsGiven = false, seedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](std::uint64_t& out, std::uint64_t low, std::uint64_t high) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            if (!ParseUnsigned(argv[++i], out) || out < low || out > high) {
                error = arg + ": not a whole number in " + std::to_string(low) + ".." + std::to_string(high) +
                        ": '" + argv[i] + "'";
                return false;
            }
            return true;
        };
        std::uint64_t number = 0;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--simulate") {
            if (!value(number, 1, MAX_SPINS)) return false;
            options.simulate = true;
            options.simulation.spins = number;
        } else if (arg == "--threads") {
            if (!value(number, 1, MAX_THREADS)) return false;
            options.simulation.threads = static_cast<unsigned>(number);
            threadsGiven = true;
        } else if (arg == "--seed") {
            if (!value(number, 0, std::numeric_limits<std::uint64_t>::max())) return false;
            options.simulation.seed = number;
            seedGiven = true;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    if ((threadsGiven || seedGiven) && !options.simulate && !options.help) {
        error = "--threads and --seed go with --simulate";
        return false;
    }
    return true;
}

std::string Usage() {
    return "Usage: qv-par [--json] [--simulate N [--threads T] [--seed S]]\n"
           "\n"
           "Prints the machine's PAR sheet for 1 to 5 lines at 1 credit per line: return to player\n"
           "(expected win / bet), hit frequency (probability that a spin wins anything), standard\n"
           "deviation of the win per spin in credits, and per win type the expected number of lines of\n"
           "that type per spin and its share of the return. The figures are exact: every one of the\n"
           "22 x 22 x 22 stop combinations is weighted by its probability under the stop selection.\n"
           "\n"
           "  --json          print the figures as JSON: a list of five objects with the keys lines,\n"
           "                  rtp, hit_frequency, std_dev_per_spin, line_type_expected (win type "
           "\"0\"..\"12\"\n"
           "                  -> expected lines per spin) and return_share\n"
           "  --simulate N    also play N spins through the game's stop selection and win evaluation\n"
           "                  and print the simulated figures beside the exact ones, with the\n"
           "                  difference in standard errors\n"
           "  --threads T     threads of the simulation (1.." +
           std::to_string(MAX_THREADS) +
           "; default: every core)\n"
           "  --seed S        seed of the simulation (default 1); thread t's generator is seeded from\n"
           "                  S and t, so the same N, T and S give the same figures\n"
           "  --help          show this text\n";
}

}  // namespace par
