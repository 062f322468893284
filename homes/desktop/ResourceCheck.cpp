/*
 * Gathers what is wrong with an installation's resources in one list of texts, to which two passes
 * append. The first walks the build's list, compares each file's size and then tries a read; the
 * second looks for the fallback font, which may lie outside the root, and tests it by its own
 * table directory. Neither pass stops the other, so one run names the faults of both.
 */
#include "homes/desktop/ResourceCheck.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr const char* MANIFEST = "manifest.list";
constexpr const char* FALLBACK_FONT = "Fonts/DejaVuSans-Bold.ttf";

// Called only when the two sizes differ, so the last case is a file that is too large, say 120
// bytes where 100 are expected.
std::string SizeFault(const std::string& name, std::uintmax_t size, std::uintmax_t expected) {
    if (size == 0) return name + " is empty";
    std::ostringstream fault;
    if (size < expected)
        fault << name << " is cut short (" << size << " of " << expected << " bytes)";
    else
        fault << name << " is not the file the game was built with (" << size << " bytes, not " << expected << ")";
    return fault.str();
}

// A file that is there at its size may still refuse to be read (no permission, a failing device);
// the game would then draw a blank where the picture goes. Empty when its first byte reads.
std::string ReadFault(const fs::path& file) {
    // O_NONBLOCK keeps the open from waiting on something like a named pipe.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    char byte;
    const bool read = ::read(fd, &byte, 1) == 1;
    // Kept before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return read ? std::string() : std::strerror(error);
}

void CheckListed(const fs::path& root, std::vector<std::string>& faults) {
    std::ifstream manifest(root / MANIFEST);
    if (!manifest) {
        faults.push_back(std::string(MANIFEST) + " (the list of the game's resources) is missing");
        return;
    }
    std::uintmax_t expected = 0;
    std::string name;
    // Skipping the blanks before getline lets a path hold spaces: "120 Images/a b.png" gives 120
    // and "Images/a b.png".
    while (manifest >> expected && std::getline(manifest >> std::ws, name)) {
        std::error_code ec;
        const auto size = fs::file_size(root / name, ec);
        if (ec)
            faults.push_back(name + " is missing");
        else if (size != expected)
            faults.push_back(SizeFault(name, size, expected));
        else if (const std::string fault = ReadFault(root / name); !fault.empty())
            faults.push_back(name + " cannot be read (" + fault + ")");
    }
}

// The first byte weighs most: 01 02 gives 1 * 256 + 2 = 258. At most four bytes fit the result.
std::uint32_t BigEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// A TrueType or OpenType font holds all the tables its directory lists; a file cut short does not.
bool FontIsWhole(const fs::path& file, std::uintmax_t size) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    // The header holds the number of tables at byte 4; each 16-byte record after it holds a
    // table's offset at byte 8 and its length at byte 12.
    const std::uint32_t tables = BigEndian(header + 4, 2);
    if (tables == 0) return false;
    for (std::uint32_t i = 0; i < tables; ++i) {
        unsigned char record[16];
        if (!in.read(reinterpret_cast<char*>(record), sizeof record)) return false;
        // Added in 64 bits, since a 32-bit sum can wrap: offset 0xFFFFFFF0 and length 0x20 end at
        // 0x100000010, not at 0x10.
        const std::uint64_t end = std::uint64_t(BigEndian(record + 8, 4)) + BigEndian(record + 12, 4);
        if (end > size) return false;
    }
    return true;
}

// The first place that has a file decides: a damaged one is reported and the later places are not
// tried.
void CheckFallbackFont(const fs::path& root, const std::vector<fs::path>& fallbackFontFiles,
                       std::vector<std::string>& faults) {
    std::vector<fs::path> places = {root / FALLBACK_FONT};
    places.insert(places.end(), fallbackFontFiles.begin(), fallbackFontFiles.end());
    for (const fs::path& place : places) {
        std::error_code ec;
        const auto size = fs::file_size(place, ec);
        if (ec) continue;
        if (size == 0)
            faults.push_back("the fallback font " + place.string() + " is empty");
        else if (!FontIsWhole(place, size))
            faults.push_back("the fallback font " + place.string() + " is cut short");
        return;
    }
    std::string looked;
    for (const fs::path& place : places) looked += (looked.empty() ? "" : ", ") + place.string();
    faults.push_back("the fallback font DejaVu Sans Bold is missing (looked for " + looked +
                     "; it comes with the package fonts-dejavu-core)");
}

}  // namespace

std::vector<std::string> ResourceFaults(const fs::path& root, const std::vector<fs::path>& fallbackFontFiles) {
    std::vector<std::string> faults;
    CheckListed(root, faults);
    CheckFallbackFont(root, fallbackFontFiles, faults);
    return faults;
}
