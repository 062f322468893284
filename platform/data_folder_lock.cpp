/*
 * Keeps a second game off a data folder through an flock on a small file inside it. Take opens the
 * file, locks it without waiting and then writes the process id and kind into it; when the lock is
 * taken, it reads that text to name the holder. The lock lives as long as the descriptor in _fd,
 * which moves with the object and is closed by the destructor. IsHeld and HolderOf probe with a
 * shared lock of their own and drop it by closing.
 */
#include "platform/data_folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* LOCK_NAME = ".lock";
constexpr std::size_t MAX_HOLDER_TEXT = 64;

// Reads text such as "1234 window". Empty or malformed text gives nullopt, and any second word
// other than "window" counts as headless.
std::optional<DataFolderLock::Holder> ReadHolder(int fd) {
    // The extra zeroed byte keeps the text terminated for sscanf even when all 64 bytes are read.
    char text[MAX_HOLDER_TEXT + 1] = {};
    const ssize_t n = ::pread(fd, text, MAX_HOLDER_TEXT, 0);
    if (n <= 0) return std::nullopt;
    long pid = 0;
    char kind[16] = {};
    if (std::sscanf(text, "%ld %15s", &pid, kind) != 2 || pid <= 0) return std::nullopt;
    return DataFolderLock::Holder{static_cast<pid_t>(pid), std::strcmp(kind, "window") == 0
                                                               ? DataFolderLock::Kind::Window
                                                               : DataFolderLock::Kind::Headless};
}

std::string Describe(const DataFolderLock::Holder& holder) {
    return std::string(holder.kind == DataFolderLock::Kind::Window ? "a game in a window"
                                                                   : "a headless game") +
           " (process " + std::to_string(holder.pid) + ")";
}

// Opens the lock file, never through a link and only when it is a regular file. Held open for reading
// only: a file open for writing would keep the folder's file system from being remounted read-only.
int OpenLockFile(const fs::path& file) {
    // O_NONBLOCK keeps a pipe under this name from stalling the open, and O_CLOEXEC keeps the lock
    // from passing to a program this one starts.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Take builds its message from errno, and a successful fstat on the wrong kind of file
        // sets none. It is set after close, which could change it.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

fs::path DataFolderLock::FileIn(const fs::path& folder) {
    return folder / LOCK_NAME;
}

qv::Result<DataFolderLock> DataFolderLock::Take(const fs::path& folder, Kind kind) {
    std::error_code ec;
    // The error is dropped because a folder that could not be made shows up when the lock file is
    // opened.
    fs::create_directories(folder, ec);
    const fs::path file = FileIn(folder);
    const int fd = OpenLockFile(file);
    if (fd < 0)
        return qv::Fail("cannot lock the data folder " + folder.string() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before ReadHolder and close can overwrite it; EWOULDBLOCK alone means that another
        // holder has the lock.
        const int error = errno;
        const auto holder = ReadHolder(fd);
        ::close(fd);
        if (error != EWOULDBLOCK)
            return qv::Fail("cannot lock the data folder " + folder.string() + ": " + std::strerror(error));
        return qv::Fail("the data folder " + folder.string() + " is in use by " +
                        (holder ? Describe(*holder) : std::string("another game")) +
                        "; one game plays on a data folder at a time");
    }
    // The holder's name goes in through a second opening, closed at once; the lock stays with the first.
    const std::string text =
        std::to_string(::getpid()) + (kind == Kind::Window ? " window\n" : " headless\n");
    // Truncating is right only once the lock is ours, and it removes a longer text left by an
    // earlier holder. Until the write lands, a second game finds no name and reports "another
    // game".
    const int writer = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool named =
        writer >= 0 && ::write(writer, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int error = errno;
    if (writer >= 0) ::close(writer);
    if (!named) {
        ::close(fd);
        return qv::Fail("cannot lock the data folder " + folder.string() + ": " + std::strerror(error));
    }
    return DataFolderLock(fd);
}

bool DataFolderLock::IsHeld(const fs::path& folder) {
    // Opened without O_CREAT, so asking about a folder never leaves a lock file in it.
    const int fd = ::open(FileIn(folder).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // A shared lock is refused while a game holds the exclusive one, yet two probes do not refuse
    // each other. errno is read straight after flock, before close can change it.
    const bool held = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::optional<DataFolderLock::Holder> DataFolderLock::HolderOf(const fs::path& folder) {
    const int fd = ::open(FileIn(folder).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<Holder> holder;
    struct stat info {};
    // Only a file whose lock is held names a running game; an unlocked one is a game that has gone.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0)
        holder = ReadHolder(fd);
    ::close(fd);
    return holder;
}

// The -1 left behind marks the source as empty, so the descriptor is closed only once.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        // Gives up the lock held so far before taking over the other. Without the self check, this
        // would close the very descriptor it then keeps.
        if (_fd >= 0) ::close(_fd);
        _fd = std::exchange(other._fd, -1);
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (_fd >= 0) ::close(_fd);
}

}  // namespace platform
