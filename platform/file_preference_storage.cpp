#include "platform/file_preference_storage.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/log.hpp"
#include "platform/atomic_file.hpp"

namespace platform {
namespace fs = std::filesystem;
using Entries = std::map<std::string, std::string>;

namespace {

// File layout:
//   QVPREFS 1
//   E <key bytes> <value bytes> <record sum>   then the key, a newline, the value, a newline; per entry
//   END <entry count> <FNV-1a 64 of everything above, 16 hex digits>
// Lengths make any byte safe in keys and values; the end line shows the file is whole. The record sum
// (FNV-1a 64 of the lengths, key and value) lets the records of a damaged file be told apart from its
// damage; builds that came before it read past it, so they still read these files.
constexpr const char* HEADER = "QVPREFS 1\n";
constexpr const char* WRITE_CHECK = ".write-check";
// A start check writes at least this much, so that a nearly full disk is caught before the first save.
constexpr std::size_t MIN_CHECK_BYTES = 4096;
// Aside copies are numbered on without end; this only bounds the search for a free number.
constexpr int MAX_ASIDE = 100000;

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

// What stands under a store file's name.
struct StoreFile {
    enum class Kind { Missing, Unusable, Read } kind = Kind::Missing;
    std::string bytes;
    std::string why;  // for Unusable
};

// Reads only a regular file of at most MAX_FILE_BYTES, never through a link: a pipe would hang the
// read, a device or a link to one could give bytes without end. The name is looked at first so that
// nothing else is even opened, then what was opened is looked at again in case it changed meanwhile.
StoreFile ReadStoreFile(const fs::path& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? StoreFile{}
                   : StoreFile{StoreFile::Kind::Unusable, {}, std::strerror(errno)};
    if (!S_ISREG(named.st_mode)) return {StoreFile::Kind::Unusable, {}, "it is not a regular file"};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {StoreFile::Kind::Unusable, {}, std::strerror(errno)};
    StoreFile file{StoreFile::Kind::Read, {}, {}};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        file = {StoreFile::Kind::Unusable, {}, "it is not a regular file"};
    } else if (static_cast<std::uint64_t>(opened.st_size) > FilePreferenceStorage::MAX_FILE_BYTES) {
        file = {StoreFile::Kind::Unusable, {}, "it is larger than any save"};
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                file = {StoreFile::Kind::Unusable, {}, std::strerror(errno)};
                break;
            }
            if (n == 0) break;
            file.bytes.append(buffer, static_cast<std::size_t>(n));
            // A file that grows while it is read is no save either.
            if (file.bytes.size() > FilePreferenceStorage::MAX_FILE_BYTES) {
                file = {StoreFile::Kind::Unusable, {}, "it is larger than any save"};
                break;
            }
        }
    }
    ::close(fd);
    return file;
}

// Moves `from` to `to` unless `to` is taken; false with errno EEXIST when it is.
bool RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
#if defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without the flag: a check first leaves only a race with ourselves.
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

FilePreferenceStorage::FilePreferenceStorage(fs::path path, Use use) : _path(std::move(path)), _use(use) {
    Load();
}

FilePreferenceStorage::~FilePreferenceStorage() {
    if (_dirty && _use == Use::Play) Save();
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
        const qv::Status written = WriteFileKeepingPrevious(_path, PreviousPath(_path), Serialize(_entries));
        saved = written.ok();
        error = written.error();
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
        return;
    }
    // Said once for as long as the same fault lasts; every save point still retries.
    if (_saveFault != error) engine::LogError(error);
    _saveFault = error;
}

qv::Status FilePreferenceStorage::CheckWritable() {
    const fs::path probe = _path.parent_path() / WRITE_CHECK;
    const std::string bytes(std::max(MIN_CHECK_BYTES, Serialize(_entries).size()), '\n');
    const qv::Status written = WriteFileAtomically(probe, bytes);
    std::error_code ignored;
    fs::remove(probe, ignored);
    if (!written) _saveFault = written.error();
    return written;
}

bool FilePreferenceStorage::MoveDamagedAside() {
    for (auto it = _damaged.begin(); it != _damaged.end();) {
        struct stat info {};
        if (::lstat(it->c_str(), &info) != 0 && errno == ENOENT) {
            it = _damaged.erase(it);
            continue;
        }
        // Every earlier copy is kept: the first free number is taken, never one in use.
        int n = 1;
        while (n <= MAX_ASIDE && !RenameWithoutReplacing(*it, AsidePath(*it, n))) {
            if (errno != EEXIST) return false;
            ++n;
        }
        if (n > MAX_ASIDE) return false;
        const fs::path aside = AsidePath(*it, n);
        engine::LogWarning("The damaged " + it->filename().string() + " is kept as " + aside.filename().string());
        _keptAside.push_back(aside.string());
        it = _damaged.erase(it);
    }
    return true;
}

// A crash can leave a temporary of any kind under the names saves go through (a half-written file, a
// folder or a link planted there); each would make every later save fail, so it goes before the first.
void FilePreferenceStorage::ClearLeftovers() const {
    const fs::path folder = _path.parent_path();
    for (const fs::path& leftover : {AtomicTemporaryPath(_path), AtomicTemporaryPath(PreviousPath(_path)),
                                     folder / WRITE_CHECK, AtomicTemporaryPath(folder / WRITE_CHECK)}) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(leftover, ec))) continue;
        fs::remove_all(leftover, ec);
        if (ec) engine::LogWarning("cannot clear the leftover " + leftover.string() + ": " + ec.message());
    }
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
    if (_use == Use::Play) ClearLeftovers();
    const fs::path previousPath = PreviousPath(_path);
    const std::string name = _path.filename().string();
    const StoreFile newest = ReadStoreFile(_path);
    const StoreFile previous = ReadStoreFile(previousPath);
    for (const auto* file : {&newest, &previous})
        if (file->kind == StoreFile::Kind::Unusable)
            engine::LogWarning("Preferences file " +
                               (file == &newest ? _path : previousPath).filename().string() +
                               " cannot be read: " + file->why);
    const bool newestThere = newest.kind != StoreFile::Kind::Missing;
    const bool previousThere = previous.kind != StoreFile::Kind::Missing;
    auto newestEntries = newest.kind == StoreFile::Kind::Read ? Parse(newest.bytes) : std::nullopt;
    auto previousEntries = previous.kind == StoreFile::Kind::Read ? Parse(previous.bytes) : std::nullopt;
    if (newestThere && !newestEntries) _damaged.push_back(_path);
    if (previousThere && !previousEntries) _damaged.push_back(previousPath);

    if (newestEntries) {
        _origin = Origin::Newest;
        _entries = std::move(*newestEntries);
    } else if (previousEntries) {
        _origin = Origin::Previous;
        _entries = std::move(*previousEntries);
        if (newest.kind == StoreFile::Kind::Read) _otherGeneration = Salvage(newest.bytes);
        engine::LogWarning(
            newestThere ? "Preferences file " + name + " is damaged; progress comes from the save before it"
                        : "Preferences file " + name + " is missing; progress comes from the save before it");
    } else if (newestThere || previousThere) {
        // The records of one save agree with each other; two saves' records mixed need not (a credit
        // from one beside the spin count of the other). The newest's are taken when any read.
        auto newestRecords = newest.kind == StoreFile::Kind::Read ? Salvage(newest.bytes) : Entries{};
        auto previousRecords = previous.kind == StoreFile::Kind::Read ? Salvage(previous.bytes) : Entries{};
        const bool fromNewest = !newestRecords.empty();
        _entries = std::move(fromNewest ? newestRecords : previousRecords);
        if (fromNewest && !previousRecords.empty()) _otherGeneration = std::move(previousRecords);
        _origin = _entries.empty() ? Origin::Unreadable : Origin::Salvaged;
        if (_entries.empty())
            engine::LogWarning("Preferences file " + name + " is damaged and not one record of it reads");
        else
            engine::LogWarning("Preferences file " + name + " is damaged; kept the " +
                               std::to_string(_entries.size()) + " records that still read from " +
                               (fromNewest ? "it" : "the save before it"));
    }
    // Moved aside now, so that the player can be told where; a folder that refuses is tried again
    // before each save.
    if (_use == Use::Play) MoveDamagedAside();
}

}  // namespace platform
