// The preference file's loader on any text: what it accepts, and what it salvages from a damaged
// file, must write back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/file_preference_storage.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::FilePreferenceStorage;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto salvaged = FilePreferenceStorage::Salvage(text);
    if (FilePreferenceStorage::Parse(FilePreferenceStorage::Serialize(salvaged)) != salvaged) std::abort();
    const auto entries = FilePreferenceStorage::Parse(text);
    if (!entries) return 0;
    if (salvaged != *entries) std::abort();  // a whole file salvages to exactly what it holds
    const auto again = FilePreferenceStorage::Parse(FilePreferenceStorage::Serialize(*entries));
    if (!again || *again != *entries) std::abort();
    return 0;
}
