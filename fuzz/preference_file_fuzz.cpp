// The preference file's loader on any text; what it accepts must write back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/file_preference_storage.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::FilePreferenceStorage;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto entries = FilePreferenceStorage::Parse(text);
    if (!entries) return 0;
    const auto again = FilePreferenceStorage::Parse(FilePreferenceStorage::Serialize(*entries));
    if (!again || *again != *entries) std::abort();
    return 0;
}
