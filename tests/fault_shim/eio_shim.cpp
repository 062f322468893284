// A write shim for the save fault tests, loaded with LD_PRELOAD: while the file named by QV_EIO_SWITCH
// exists, write() and fsync() on files under the folder QV_EIO_DIR fail with EIO, as a failing disk's
// would. Everything else passes through.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Failing(int fd) {
    const char* folder = std::getenv("QV_EIO_DIR");
    const char* toggle = std::getenv("QV_EIO_SWITCH");
    if (!folder || !toggle || ::access(toggle, F_OK) != 0) return false;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    return std::strncmp(target, folder, std::strlen(folder)) == 0;
}

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (Failing(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd, bytes, count);
}

extern "C" int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    if (Failing(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd);
}
