// The application's temporary cache folder: files the game may lose at any time (downloaded pictures).
// File names may come from a server, so only plain names are used: a name that could leave the folder
// or that no file system takes everywhere is refused, and the caller goes on without the cache.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class CacheFolder {
  public:
    static constexpr std::size_t MAX_NAME_LENGTH = 100;

    // `madeBelow`: the folder the game makes its way down from (see CheckDataFolderIsOwn); every folder
    // below it is checked to be the runner's own before a file in it is read or written.
    explicit CacheFolder(std::filesystem::path folder, std::filesystem::path madeBelow = {});
    // The per-user cache folder ($XDG_CACHE_HOME, else the home's .cache, then morvane/quorvex); without
    // any home, `fallback` (a folder of the runner's own), never one that other users share.
    static CacheFolder Default(const std::filesystem::path& fallback);

    const std::filesystem::path& path() const { return _folder; }

    // Letters, digits, '.', '-', '_' and '+', 1 to MAX_NAME_LENGTH of them, not starting with '.'.
    static bool IsUsableName(std::string_view name);

    // folder + "/" + name, or nothing when the name is not usable.
    std::optional<std::filesystem::path> PathOf(std::string_view name) const;
    bool Exists(std::string_view name) const;
    // The whole file, or nothing when it is missing, unreadable or larger than maxBytes.
    std::optional<std::string> Read(std::string_view name, std::size_t maxBytes) const;
    // Replaces the file as a whole (written beside it, then renamed over it), so a reader never sees
    // half a file. Creates the folder when needed. False when the name is unusable or writing fails.
    bool Write(std::string_view name, std::string_view bytes) const;
    bool Remove(std::string_view name) const;

  private:
    // Whether the folder and those the game made on the way to it are the runner's own: another
    // user's could hold pictures of theirs, or links to anywhere.
    bool IsOwn() const;

    std::filesystem::path _folder;
    std::filesystem::path _madeBelow;
};

}  // namespace platform
