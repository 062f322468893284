// One game a data folder. Two games saving into one folder overwrite each other's progress without a
// word (the one that quits last wins), so a game holds this lock on the folder for as long as it runs.
// The lock is the kernel's, on a file in the folder, so it goes with the process however that ends;
// the file names the holder so that a second start can say which game has the folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace platform {

class DataFolderLock {
  public:
    // How the holder runs, written beside its process id.
    enum class Kind { Window, Headless };

    struct Holder {
        pid_t pid = 0;
        Kind kind = Kind::Headless;
    };

    // Takes the folder's lock (making the folder if need be), or says which game holds it.
    static qv::Result<DataFolderLock> Take(const std::filesystem::path& folder, Kind kind);
    // Whether a game holds the folder's lock now.
    static bool IsHeld(const std::filesystem::path& folder);
    // The game that holds the folder's lock now, when one does and its file names it.
    static std::optional<Holder> HolderOf(const std::filesystem::path& folder);
    static std::filesystem::path FileIn(const std::filesystem::path& folder);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

  private:
    explicit DataFolderLock(int fd) : _fd(fd) {}
    int _fd = -1;
};

}  // namespace platform
