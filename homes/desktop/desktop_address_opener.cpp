#include "homes/desktop/desktop_address_opener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/log.hpp"

extern char** environ;

namespace platform {

namespace {

// Spaces are valid in the store's search address but not in a URL a handler parses.
std::string EncodeSpaces(const std::string& url) {
    std::string out;
    for (char c : url) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

}  // namespace

qv::Status DesktopAddressOpener::OpenURL(const std::string& url) {
    if (!IsAllowedAddress(url)) return qv::Fail("Refused to open address: " + url);
    const std::string address = EncodeSpaces(url);
    // The handler is looked up on PATH but never goes through a shell; the address is its single
    // argument. Its output goes nowhere.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(_handler.c_str()), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, _handler.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ReapFinished();
    if (rc != 0) return qv::Fail("Could not start " + _handler + " for " + address);
    engine::Log("Opened " + address + " with " + _handler);
    _children.push_back(pid);
    _opened.push_back(address);
    return {};
}

DesktopAddressOpener::~DesktopAddressOpener() {
    ReapFinished();
}

// Only our own children: other parts of the process may wait on theirs.
void DesktopAddressOpener::ReapFinished() {
    std::erase_if(_children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

std::unique_ptr<AddressOpener> AddressOpener::ForThisHome() {
    return std::make_unique<DesktopAddressOpener>();
}

}  // namespace platform
