// qv-par: the machine's PAR sheet, exact and optionally checked by simulation.
#include <iostream>
#include <string>

#include "build_settings.hpp"
#include "par_options.hpp"
#include "par_report.hpp"

int main(int argc, char** argv) {
    par::Options options;
    std::string error;
    if (!par::ParseOptions(argc, argv, options, error)) {
        std::cerr << "qv-par: " << error << "\nTry 'qv-par --help'.\n";
        return 2;
    }
    // Help is tested before version, so when both are given only the usage text appears.
    if (options.help) {
        std::cout << par::Usage();
        return 0;
    }
    if (options.version) {
        std::cout << "qv-par " << settings::VERSION << "\n";
        return 0;
    }
    const par::ParSheet sheet = par::ComputeParSheet();
    par::Simulation simulation;
    if (options.simulate) simulation = par::Simulate(options.simulation);
    // A null pointer tells the writers to leave the simulated figures out. When set, it points at
    // the local above, declared outside the condition so that it is still alive when the output is
    // written.
    const par::Simulation* simulated = options.simulate ? &simulation : nullptr;
    if (options.json)
        par::WriteJson(std::cout, sheet, simulated);
    else
        par::WriteText(std::cout, sheet, simulated);
    return 0;
}
