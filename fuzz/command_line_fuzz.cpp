// The command line: arguments are the input split at each zero byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/Options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"quorvex"};
    std::string word;
    // Each zero byte ends an argument, even an empty one: "a", 0, 0, "b" gives "a", "" and "b".
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(std::move(word));
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    std::vector<char*> argv;
    // These pointers lead into the strings of words, so words must not change from here on; the
    // closing null is not counted.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    (void)ParseOptions(static_cast<int>(words.size()), argv.data());
    return 0;
}
