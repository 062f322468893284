/*
 * Turns the arguments into an Options record and builds the help text. Handlers registered on the
 * command line object write straight into the caller's record, and the rule that spans several
 * options waits until parsing has ended. A usage error comes back as false plus a message, so the
 * caller handles no exception for it. The thread limit and block size in the help text come from
 * the constants the code itself runs on, which keeps the two in step.
 */
#include "par_options.hpp"

#include <cstdint>
#include <limits>

#include "cli/command_line.hpp"

namespace par {

namespace {

constexpr std::uint64_t MAX_THREADS = 1024;
// Far beyond what anyone runs, and low enough that the simulation's 64-bit sums cannot overflow.
constexpr std::uint64_t MAX_SPINS = 1'000'000'000'000;

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    // Whether an option was typed cannot be read off its value: --seed 1 looks the same as the
    // default seed of 1.
    bool threadsGiven = false, seedGiven = false;
    cli::CommandLine line;
    line.Flag(
            "--help", [&] { options.help = true; }, 'h')
        .Flag("--version", [&] { options.version = true; })
        .Flag("--json", [&] { options.json = true; })
        .Value("--simulate",
               [&](const std::string& v) {
                   // The range starts at 1 because Compare divides by the spin count.
                   options.simulation.spins = cli::ReadUnsigned(v, 1, MAX_SPINS);
                   options.simulate = true;
               })
        .Value("--threads",
               [&](const std::string& v) {
                   // Zero is kept out because Simulate takes it as a request for one thread per
                   // core. With 1024 as the top, the cast to unsigned loses nothing.
                   options.simulation.threads = static_cast<unsigned>(cli::ReadUnsigned(v, 1, MAX_THREADS));
                   threadsGiven = true;
               })
        .Value("--seed", [&](const std::string& v) {
            options.simulation.seed = cli::ReadUnsigned(v, 0, std::numeric_limits<std::uint64_t>::max());
            seedGiven = true;
        });
    try {
        cli::RefuseWords(line.Parse(argc, argv));
    } catch (const cli::UsageError& e) {
        error = e.what();
        return false;
    }
    // Checked only after parsing, so the order does not matter: --seed 5 --simulate 100 passes,
    // --seed 5 alone does not. With --help the rule is waived, since main then prints the usage
    // and plays nothing.
    if ((threadsGiven || seedGiven) && !options.simulate && !options.help) {
        error = "--threads and --seed go with --simulate";
        return false;
    }
    return true;
}

std::string Usage() {
    return "Usage: qv-par [--json] [--simulate N [--threads T] [--seed S]]\n"
           "       a value may also be given as --option=VALUE\n"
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
           "; default: every core);\n"
           "                  the figures do not depend on it\n"
           "  --seed S        seed of the simulation (default 1); the spins are played in blocks of\n"
           "                  " +
           std::to_string(BLOCK_SPINS) +
           ", block b's generator seeded from S and b, so the same N and S\n"
           "                  give the same figures on any number of threads\n"
           "  -h, --help      show this text\n"
           "  --version       show the version\n";
}

}  // namespace par
