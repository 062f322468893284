#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

AtomicWriteResult Failure(const std::string& step, const fs::path& file, int error) {
    return {false, "cannot " + step + " " + file.string() + ": " + std::strerror(error)};
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Some file systems cannot sync a folder at all; that is no reason to call the write failed.
bool SyncFolder(const fs::path& folder, int& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    error = errno;
    ::close(fd);
    return ok;
}

}  // namespace

fs::path AtomicTemporaryPath(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".part");
}

AtomicWriteResult WriteFileAtomically(const fs::path& file, std::string_view bytes) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return {false, "cannot create the folder " + folder.string() + ": " + ec.message()};

    const fs::path temp = AtomicTemporaryPath(file);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A folder that takes no files fails every file alike; saying so names the one thing to mend.
        const int error = errno;
        const bool folderFault =
            error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR;
        return folderFault ? Failure("write in the folder", folder, error) : Failure("create", temp, error);
    }
    bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.c_str());
        return Failure("write", temp, error);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return Failure("replace", file, error);
    }
    if (!SyncFolder(folder, error)) return Failure("flush the folder", folder, error);
    return {};
}

}  // namespace platform
