#include "platform/file_preference_storage.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/log.hpp"
#include "platform/atomic_file.hpp"

namespace platform {

namespace {

// File layout:
//   QVPREFS 1
//   E <key bytes> <value bytes>      then the key, a newline, the value, a newline; once per entry
//   END <entry count> <FNV-1a 64 of everything above, 16 hex digits>
// Lengths make any byte safe in keys and values; the end line shows the file is whole.
constexpr const char* HEADER = "QVPREFS 1\n";

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

std::string Hex16(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

std::optional<std::size_t> ReadLength(std::istringstream& in) {
    long long n = -1;
    if (!(in >> n) || n < 0) return std::nullopt;
    return static_cast<std::size_t>(n);
}

}  // namespace

FilePreferenceStorage::FilePreferenceStorage(std::filesystem::path path) : _path(std::move(path)) {
    Load();
}

FilePreferenceStorage::~FilePreferenceStorage() {
    if (_dirty) Save();
}

std::optional<std::string> FilePreferenceStorage::GetString(const std::string& key) const {
    const auto it = _entries.find(key);
    if (it == _entries.end()) return std::nullopt;
    return it->second;
}

void FilePreferenceStorage::SetString(const std::string& key, const std::string& value) {
    auto [it, inserted] = _entries.try_emplace(key, value);
    if (!inserted) {
        if (it->second == value) return;
        it->second = value;
    }
    _dirty = true;
}

bool FilePreferenceStorage::HasKey(const std::string& key) const {
    return _entries.contains(key);
}

void FilePreferenceStorage::DeleteKey(const std::string& key) {
    if (_entries.erase(key) > 0) _dirty = true;
}

void FilePreferenceStorage::DeleteAll() {
    if (!_entries.empty()) _dirty = true;
    _entries.clear();
}

bool FilePreferenceStorage::Save() {
    if (!_dirty) return true;
    if (!WriteAtomically(Serialize(_entries))) return false;
    _dirty = false;
    return true;
}

std::string FilePreferenceStorage::Serialize(const std::map<std::string, std::string>& entries) {
    std::string text = HEADER;
    for (const auto& [key, value] : entries) {
        text += "E " + std::to_string(key.size()) + " " + std::to_string(value.size()) + "\n";
        text += key + "\n" + value + "\n";
    }
    text += "END " + std::to_string(entries.size()) + " " + Hex16(Fnv1a(text)) + "\n";
    return text;
}

std::optional<std::map<std::string, std::string>> FilePreferenceStorage::Parse(const std::string& text) {
    const std::size_t headerLength = std::strlen(HEADER);
    if (text.compare(0, headerLength, HEADER) != 0) return std::nullopt;
    std::map<std::string, std::string> entries;
    std::size_t pos = headerLength;
    while (pos < text.size()) {
        const std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) return std::nullopt;
        std::istringstream line(text.substr(pos, eol - pos));
        std::string tag;
        line >> tag;
        if (tag == "END") {
            const auto count = ReadLength(line);
            std::string sum;
            line >> sum;
            const bool whole = eol + 1 == text.size() && count == entries.size() &&
                               sum == Hex16(Fnv1a(std::string_view(text).substr(0, pos)));
            if (!whole) return std::nullopt;
            return entries;
        }
        const auto keyLength = ReadLength(line);
        const auto valueLength = ReadLength(line);
        if (tag != "E" || !keyLength || !valueLength) return std::nullopt;
        const std::size_t keyAt = eol + 1;
        const std::size_t valueAt = keyAt + *keyLength + 1;
        const std::size_t next = valueAt + *valueLength + 1;
        if (*keyLength > text.size() || *valueLength > text.size() || next > text.size() ||
            text[valueAt - 1] != '\n' || text[next - 1] != '\n')
            return std::nullopt;
        entries[text.substr(keyAt, *keyLength)] = text.substr(valueAt, *valueLength);
        pos = next;
    }
    return std::nullopt;  // no end line: cut short
}

void FilePreferenceStorage::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(_path, ec)) return;
    std::ifstream in(_path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    auto parsed = in ? Parse(content.str()) : std::nullopt;
    if (!parsed) {
        _loadedCleanly = false;
        engine::LogWarning("Preferences file " + _path.filename().string() + " is damaged; starting empty");
        return;
    }
    _entries = std::move(*parsed);
}

bool FilePreferenceStorage::WriteAtomically(const std::string& text) const {
    const AtomicWriteResult written = WriteFileAtomically(_path, text);
    if (!written) engine::LogError(written.error);
    return written.ok;
}

}  // namespace platform
