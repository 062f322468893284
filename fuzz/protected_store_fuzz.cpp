// The protected store's decode of hostile records: raw stored text (not sealed by the game) and
// sealed values whose text is hostile, read back as every type the game reads.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/BackingStoreBinding.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/preference_storage.hpp"

namespace {

void ReadAsEveryType(const std::string& key) {
    SecurityPlayerPrefs::GetInt(key, 7);
    SecurityPlayerPrefs::GetLong(key, 7);
    SecurityPlayerPrefs::GetFloat(key, 7.0f);
    SecurityPlayerPrefs::ParseBool(SecurityPlayerPrefs::GetString(key, ""), false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    platform::MemoryPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    const bool sealed = input.ConsumeBool();
    const std::string key = input.ConsumeRandomLengthString(32);
    const std::string value = input.ConsumeRemainingBytesAsString();
    if (sealed) {
        SecurityPlayerPrefs::SetString(key, value);
    } else {
        // The record is stored under the key's own storage name, with the hostile text as it is.
        SecurityPlayerPrefs::SetString(key, "placeholder");
        const std::string storageKey = storage.entries().begin()->first;
        storage.SetString(storageKey, value);
        SecurityPlayerPrefs::Decrypt(value);
    }
    ReadAsEveryType(key);
    return 0;
}
