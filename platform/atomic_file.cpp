#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

qv::Status Failure(const std::string& step, const fs::path& file, int error) {
    return qv::Fail("cannot " + step + " " + file.string() + ": " + std::strerror(error));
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

// Makes every missing folder on the way to `folder` readable by the owner alone: the names of the files
// kept there are nobody else's business. Folders that exist keep their mode.
bool MakeFolders(const fs::path& folder, std::error_code& ec) {
    if (fs::is_directory(folder, ec)) return true;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !MakeFolders(parent, ec)) return false;
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        ec.clear();
        if (fs::is_directory(folder, ec)) return true;
        ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    ec = std::error_code(errno, std::generic_category());
    return false;
}

// A name left at the temporary path (a crash's half-written file, or a link someone planted) is
// removed, never written through: the file is then made afresh, and O_EXCL refuses whatever appears
// there in between.
int CreateTemporary(const fs::path& temp) {
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM) return -1;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

qv::Status OpenFailure(const fs::path& folder, const fs::path& temp, int error) {
    // A folder that takes no files fails every file alike; saying so names the one thing to mend.
    const bool folderFault =
        error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR;
    return folderFault ? Failure("write in the folder", folder, error) : Failure("create", temp, error);
}

// The bytes in a temporary file made afresh and flushed to disk; on failure nothing is left of it.
qv::Status WriteTemporary(const fs::path& folder, const fs::path& temp, std::string_view bytes) {
    const int fd = CreateTemporary(temp);
    if (fd < 0) return OpenFailure(folder, temp, errno);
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
    return {};
}

bool ReadsBack(const fs::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::string back(bytes.size() + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, back.data() + got, back.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (got == back.size()) break;
    }
    ::close(fd);
    return got == bytes.size() && std::string_view(back).substr(0, got) == bytes;
}

// The file as it stands becomes `previous`. A hard link keeps `file` in place meanwhile (so even a
// build that knows only one file finds it after a crash); where links are not to be had, it moves.
qv::Status KeepAsPrevious(const fs::path& file, const fs::path& previous) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        return Failure("read", file, errno);
    }
    const fs::path linkTemp = AtomicTemporaryPath(previous);
    ::unlink(linkTemp.c_str());
    if (::link(file.c_str(), linkTemp.c_str()) == 0) {
        if (::rename(linkTemp.c_str(), previous.c_str()) == 0) return {};
        const int error = errno;
        ::unlink(linkTemp.c_str());
        return Failure("keep", previous, error);
    }
    if (::rename(file.c_str(), previous.c_str()) != 0) return Failure("keep", previous, errno);
    return {};
}

qv::Status Commit(const fs::path& temp, const fs::path& file, const fs::path& folder) {
    int error = 0;
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return Failure("replace", file, error);
    }
    if (!SyncFolder(folder, error)) return Failure("flush the folder", folder, error);
    return {};
}

fs::path FolderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

}  // namespace

fs::path AtomicTemporaryPath(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".part");
}

qv::Status WriteFileAtomically(const fs::path& file, std::string_view bytes) {
    const fs::path folder = FolderOf(file);
    std::error_code ec;
    if (!MakeFolders(folder, ec))
        return qv::Fail("cannot create the folder " + folder.string() + ": " + ec.message());
    const fs::path temp = AtomicTemporaryPath(file);
    if (auto written = WriteTemporary(folder, temp, bytes); !written) return written;
    return Commit(temp, file, folder);
}

qv::Status WriteFileKeepingPrevious(const fs::path& file, const fs::path& previous, std::string_view bytes) {
    const fs::path folder = FolderOf(file);
    std::error_code ec;
    if (!MakeFolders(folder, ec))
        return qv::Fail("cannot create the folder " + folder.string() + ": " + ec.message());
    const fs::path temp = AtomicTemporaryPath(file);
    if (auto written = WriteTemporary(folder, temp, bytes); !written) return written;
    // Only a new file known whole may push the one before it down a generation.
    if (!ReadsBack(temp, bytes)) {
        ::unlink(temp.c_str());
        return qv::Fail("cannot write " + temp.string() + ": it does not read back as written");
    }
    if (auto kept = KeepAsPrevious(file, previous); !kept) {
        ::unlink(temp.c_str());
        return kept;
    }
    return Commit(temp, file, folder);
}

}  // namespace platform
