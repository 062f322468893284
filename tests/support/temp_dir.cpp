/*
 * Makes a uniquely named folder with mkdtemp and removes it recursively on destruction; if
 * creation failed, the path stays empty.
 */
#include "temp_dir.hpp"

#include <unistd.h>

#include <string>
#include <system_error>

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) _path = made;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
}

}  // namespace testing_support
