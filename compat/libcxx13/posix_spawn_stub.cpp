// A page cannot start programs: posix_spawn and posix_spawnp fail with ENOSYS instead of missing
// at link time, and the file-action helpers do nothing.
#include <errno.h>
#include <spawn.h>

extern "C" {

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    (void)pid, (void)path, (void)actions, (void)attributes, (void)argv, (void)envp;
    return ENOSYS;
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    return posix_spawn(pid, file, actions, attributes, argv, envp);
}
}
