// Writes the game's man page, made from the same declarations as its --help.
//   qv-man-page VERSION DATE > quorvex.6
#include <iostream>

#include "homes/desktop/ProgramHelp.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qv-man-page VERSION DATE\n";
        return 2;
    }
    std::cout << ManPage(argv[1], argv[2]);
    return std::cout ? 0 : 1;
}
