/*
 * Holds preferences in a map that lives only as long as the object.
 */
#include "platform/preference_storage.hpp"

namespace platform {

std::optional<std::string> MemoryPreferenceStorage::GetString(const std::string& key) const {
    // Looking up with find adds no entry, and a key stored with empty text still differs from a
    // missing one.
    const auto it = _entries.find(key);
    if (it == _entries.end()) return std::nullopt;
    return it->second;
}

void MemoryPreferenceStorage::SetString(const std::string& key, const std::string& value) {
    _entries[key] = value;
}

bool MemoryPreferenceStorage::HasKey(const std::string& key) const {
    return _entries.contains(key);
}

void MemoryPreferenceStorage::DeleteKey(const std::string& key) {
    _entries.erase(key);
}

void MemoryPreferenceStorage::DeleteAll() {
    _entries.clear();
}

// There is nothing to write, so this cannot fail.
bool MemoryPreferenceStorage::Save() {
    return true;
}

}  // namespace platform
