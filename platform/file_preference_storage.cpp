#include "platform/file_preference_storage.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/log.hpp"
#include "platform/atomic_file.hpp"

namespace platform {
namespace fs = std::filesystem;

namespace {

// File layout:
//   QVPREFS 1
//   E <key bytes> <value bytes> <record sum>   then the key, a newline, the value, a newline; per entry
//   END <entry count> <FNV-1a 64 of everything above, 16 hex digits>
// Lengths make any byte safe in keys and values; the end line shows the file is whole. The record sum
// (FNV-1a 64 of the lengths, key and value) lets the records of a damaged file be told apart from its
// damage; builds that came before it read past it, so they still read these files.
constexpr const char* HEADER = "QVPREFS 1\n";
// A start check writes at least this much, so that a nearly full disk is caught before the first save.
constexpr std::size_t MIN_CHECK_BYTES = 4096;
constexpr int MAX_ASIDE = 20;

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t h = 14695981039346656037ULL) {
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

std::string RecordSum(std::string_view key, std::string_view value) {
    const std::string lengths = std::to_string(key.size()) + " " + std::to_string(value.size()) + "\n";
    return Hex16(Fnv1a(value, Fnv1a("\n", Fnv1a(key, Fnv1a(lengths)))));
}

std::optional<std::size_t> ReadLength(std::istringstream& in) {
    long long n = -1;
    if (!(in >> n) || n < 0) return std::nullopt;
    return static_cast<std::size_t>(n);
}

struct Record {
    std::string key;
    std::string value;
    std::size_t next = 0;  // where the record after it starts
};

// The record whose "E" line starts at `pos`, when its framing holds and its sum (if it has one, as
// every record since sums were added does) matches.
std::optional<Record> DecodeRecord(const std::string& text, std::size_t pos) {
    const std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) return std::nullopt;
    std::istringstream line(text.substr(pos, eol - pos));
    std::string tag;
    line >> tag;
    const auto keyLength = ReadLength(line);
    const auto valueLength = ReadLength(line);
    std::string sum;
    line >> sum;
    if (tag != "E" || !keyLength || !valueLength || *keyLength > text.size() || *valueLength > text.size())
        return std::nullopt;
    const std::size_t keyAt = eol + 1;
    const std::size_t valueAt = keyAt + *keyLength + 1;
    const std::size_t next = valueAt + *valueLength + 1;
    if (next > text.size() || text[valueAt - 1] != '\n' || text[next - 1] != '\n') return std::nullopt;
    Record record{text.substr(keyAt, *keyLength), text.substr(valueAt, *valueLength), next};
    if (!sum.empty() && sum != RecordSum(record.key, record.value)) return std::nullopt;
    return record;
}

// The file's bytes; nothing when there is no file. A file that is there but cannot be read reads as
// empty, which no check passes.
std::optional<std::string> ReadWhole(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return in ? content.str() : std::string();
}

}  // namespace

FilePreferenceStorage::FilePreferenceStorage(fs::path path) : _path(std::move(path)) {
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

fs::path FilePreferenceStorage::PreviousPath(const fs::path& file) {
    return fs::path(file).concat(".prev");
}

fs::path FilePreferenceStorage::AsidePath(const fs::path& file, int n) {
    return fs::path(file).concat(n <= 1 ? ".damaged" : ".damaged-" + std::to_string(n));
}

bool FilePreferenceStorage::Save() {
    if (!_dirty && !_saveFault) return true;
    std::string error;
    bool saved = MoveDamagedAside();
    if (!saved) {
        error = "cannot move the damaged preferences aside in " + _path.parent_path().string();
    } else {
        const AtomicWriteResult written = WriteFileKeepingPrevious(_path, PreviousPath(_path), Serialize(_entries));
        saved = written.ok;
        error = written.error;
    }
    NoteSaved(saved, error);
    return saved;
}

std::optional<std::string> FilePreferenceStorage::NewestGeneration() const {
    std::ifstream file(_path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!Parse(bytes.str())) return std::nullopt;
    return bytes.str();
}

bool FilePreferenceStorage::TakeGeneration(const std::string& bytes) {
    auto entries = Parse(bytes);
    if (!entries) return false;
    std::map<std::string, std::string> before = std::move(_entries);
    _entries = std::move(*entries);
    _dirty = true;
    if (Save()) return true;
    _entries = std::move(before);
    return false;
}

void FilePreferenceStorage::NoteSaved(bool saved, const std::string& error) {
    if (saved) {
        if (_saveFault) engine::Log("Progress is kept again in " + _path.string());
        _saveFault.reset();
        _dirty = false;
        // The file on disk now verifies: from here on it is the newest save.
        _origin = Origin::Newest;
        return;
    }
    // Said once for as long as the same fault lasts; every save point still retries.
    if (_saveFault != error) engine::LogError(error);
    _saveFault = error;
}

std::optional<std::string> FilePreferenceStorage::CheckWritable() {
    const fs::path probe = _path.parent_path() / ".write-check";
    const std::string bytes(std::max(MIN_CHECK_BYTES, Serialize(_entries).size()), '\n');
    const AtomicWriteResult written = WriteFileAtomically(probe, bytes);
    std::error_code ignored;
    fs::remove(probe, ignored);
    if (written) return std::nullopt;
    _saveFault = written.error;
    return written.error;
}

bool FilePreferenceStorage::MoveDamagedAside() {
    for (auto it = _damaged.begin(); it != _damaged.end();) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(*it, ec))) {
            it = _damaged.erase(it);
            continue;
        }
        int n = 1;
        while (n < MAX_ASIDE && fs::exists(fs::symlink_status(AsidePath(*it, n), ec))) ++n;
        const fs::path aside = AsidePath(*it, n);
        fs::rename(*it, aside, ec);
        if (ec) return false;
        engine::LogWarning("The damaged " + it->filename().string() + " is kept as " + aside.filename().string());
        it = _damaged.erase(it);
    }
    return true;
}

std::string FilePreferenceStorage::Serialize(const std::map<std::string, std::string>& entries) {
    std::string text = HEADER;
    for (const auto& [key, value] : entries) {
        text += "E " + std::to_string(key.size()) + " " + std::to_string(value.size()) + " " +
                RecordSum(key, value) + "\n";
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
        if (text.compare(pos, 4, "END ") == 0) {
            const std::size_t eol = text.find('\n', pos);
            if (eol == std::string::npos) return std::nullopt;
            std::istringstream line(text.substr(pos + 4, eol - pos - 4));
            const auto count = ReadLength(line);
            std::string sum;
            line >> sum;
            const bool whole = eol + 1 == text.size() && count == entries.size() &&
                               sum == Hex16(Fnv1a(std::string_view(text).substr(0, pos)));
            if (!whole) return std::nullopt;
            return entries;
        }
        auto record = DecodeRecord(text, pos);
        if (!record) return std::nullopt;
        entries[std::move(record->key)] = std::move(record->value);
        pos = record->next;
    }
    return std::nullopt;  // no end line: cut short
}

std::map<std::string, std::string> FilePreferenceStorage::Salvage(const std::string& text) {
    std::map<std::string, std::string> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (auto record = DecodeRecord(text, pos)) {
            entries.try_emplace(std::move(record->key), std::move(record->value));
            pos = record->next;
            continue;
        }
        // Damage: look for the next record from the next line on.
        const std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) break;
        pos = eol + 1;
    }
    return entries;
}

void FilePreferenceStorage::Load() {
    const fs::path previousPath = PreviousPath(_path);
    const auto newest = ReadWhole(_path);
    const auto previous = ReadWhole(previousPath);
    auto newestEntries = newest ? Parse(*newest) : std::nullopt;
    auto previousEntries = previous ? Parse(*previous) : std::nullopt;
    if (newest && !newestEntries) _damaged.push_back(_path);
    if (previous && !previousEntries) _damaged.push_back(previousPath);

    const std::string name = _path.filename().string();
    if (newestEntries) {
        _origin = Origin::Newest;
        _entries = std::move(*newestEntries);
    } else if (previousEntries) {
        _origin = Origin::Previous;
        _entries = std::move(*previousEntries);
        engine::LogWarning(newest ? "Preferences file " + name + " is damaged; progress comes from the save before it"
                                  : "Preferences file " + name + " is missing; progress comes from the save before it");
    } else if (newest || previous) {
        _origin = Origin::Salvaged;
        if (newest) _entries = Salvage(*newest);
        if (previous)
            for (auto& [key, value] : Salvage(*previous)) _entries.try_emplace(key, value);
        engine::LogWarning("Preferences file " + name + " is damaged; kept the " + std::to_string(_entries.size()) +
                           " records that still read");
    }
}

}  // namespace platform
