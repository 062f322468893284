/*
 * Keeps whole files in a single folder under names that may come from outside. Each call that
 * takes a name turns it into a path through PathOf, which gives nothing for a name IsUsableName
 * refuses, so a bad name ends as false or an empty result. Read and Write also ask IsOwn every
 * time before touching the contents, and Write leaves the replacing to WriteFileAtomically.
 * Failures are at most logged, and the caller goes on without the cache.
 */
#include "platform/cache_folder.hpp"

#include <cstdlib>
#include <fstream>

#include "engine/log.hpp"
#include "platform/atomic_file.hpp"
#include "platform/data_folder.hpp"

namespace platform {
namespace fs = std::filesystem;

CacheFolder::CacheFolder(fs::path folder, fs::path madeBelow)
    : _folder(std::move(folder)), _madeBelow(std::move(madeBelow)) {}

CacheFolder CacheFolder::Default(const fs::path& fallback) {
    fs::path base;
    // An unset, empty or relative value is passed over for the home folder; /var/c gives
    // /var/c/morvane/quorvex.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (const auto home = HomeFolderOf(std::getenv("HOME")))
        base = *home / ".cache";
    else
        return CacheFolder(fallback);
    return CacheFolder(base / "morvane" / "quorvex", base);
}

bool CacheFolder::IsOwn() const {
    const qv::Status own = CheckDataFolderIsOwn(_folder, _madeBelow);
    if (!own) engine::LogWarning("The cache is not used: " + own.error());
    return own.ok();
}

bool CacheFolder::IsUsableName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH || name.front() == '.') return false;
    // With '/' refused here and a leading '.' above, neither "a/b" nor ".." can lead out of the
    // folder.
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_' || c == '+';
        if (!plain) return false;
    }
    return true;
}

std::optional<fs::path> CacheFolder::PathOf(std::string_view name) const {
    if (!IsUsableName(name)) return std::nullopt;
    return _folder / fs::path(std::string(name));
}

bool CacheFolder::Exists(std::string_view name) const {
    auto file = PathOf(name);
    std::error_code ec;
    return file && fs::is_regular_file(*file, ec);
}

std::optional<std::string> CacheFolder::Read(std::string_view name, std::size_t maxBytes) const {
    auto file = PathOf(name);
    if (!file) return std::nullopt;
    std::error_code ec;
    // symlink_status looks at the name itself, so a link is refused even when it points to a
    // regular file. Testing this first means a missing file never reaches IsOwn and its warning.
    if (!fs::is_regular_file(fs::symlink_status(*file, ec)) || !IsOwn()) return std::nullopt;
    auto size = fs::file_size(*file, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that shrank since its size was taken fails this read, so no partly filled string is
    // returned.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

bool CacheFolder::Write(std::string_view name, std::string_view bytes) const {
    auto file = PathOf(name);
    if (!file || !IsOwn()) return false;
    const qv::Status written = WriteFileAtomically(*file, bytes);
    if (!written) engine::LogWarning(written.error());
    return written.ok();
}

bool CacheFolder::Remove(std::string_view name) const {
    auto file = PathOf(name);
    std::error_code ec;
    return file && fs::remove(*file, ec);
}

}  // namespace platform
