// What a PNG or JPEG picture's bytes say before any decoding: its format, its size, and whether it is
// fit to hand to a decoder at all (the desktop's own, or the browser's in the page).
#pragma once

#include <string_view>

#include "base/result.hpp"

namespace platform {

enum class PictureFormat { Unknown, Png, Jpeg };

// Tells the format from the first bytes; anything but PNG or JPEG is Unknown.
PictureFormat SniffPictureFormat(std::string_view bytes);

// Width and height from the header, without decoding (for a JPEG, the frame a decoder reads, however
// the segments before it are dressed); false when the header cannot be read.
bool ReadPictureSize(std::string_view bytes, int& width, int& height);

// Whether the picture may be decoded, and why not: not PNG or JPEG, an unreadable header, wider or
// taller than maxSide (so a small file cannot make a huge picture), a PNG whose chunks do not lie
// whole and checked inside the file, or a JPEG with more scans than any ordinary encoder writes.
qv::Status CheckPicture(std::string_view bytes, int maxSide);

}  // namespace platform
