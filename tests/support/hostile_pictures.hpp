// Pictures a hostile or broken promotion server could send, built from small valid ones, for the
// tests that show each is refused or shown without a hang.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct HostilePicture {
    std::string name;  // also usable as a file name
    std::string bytes;
    bool decodes;       // shown (true) or refused (false)
    std::string error;  // part of the refusal's wording
    int width = 0, height = 0;
};

// A PNG chunk with its length and CRC.
std::string PngChunk(const std::string& type, const std::string& data);
// A PNG whose IHDR says width × height, with a little picture data after it.
std::string PngWithHeader(unsigned width, unsigned height);
// A solid picture with a band across it, encoded.
std::string SolidPng(int width, int height);
std::string SolidJpeg(int width, int height);

// The table: truncated chunk, bad CRC, missing IEND, oversized PNG and JPEG however dressed, a
// 4096 × 4096 picture that decodes, corrupt JPEG, zero bytes.
const std::vector<HostilePicture>& HostilePictures();

}  // namespace testing_support
