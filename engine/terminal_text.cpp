/*
 * Turns arbitrary bytes into text that can be printed on a terminal. EscapeForTerminal walks the
 * input once: printable ASCII is copied, control bytes become escapes, and bytes from 0x80 up go
 * to Utf8Length, which decides whether a whole sequence passes unchanged. A rejected lead byte is
 * escaped alone and the scan resumes at the next byte, so one bad byte does not swallow valid text
 * after it.
 */
#include "engine/terminal_text.hpp"

#include <cstdio>

namespace engine {

namespace {

void AppendHex(std::string& out, unsigned char byte) {
    char buf[5];
    // Four characters such as \x1b plus the terminating zero fill buf exactly.
    std::snprintf(buf, sizeof buf, "\\x%02x", byte);
    out += buf;
}

// Length of the valid UTF-8 sequence at `at` (not overlong, no surrogates, at most U+10FFFF), or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
    unsigned code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool valid = code >= lowest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    // U+0080 to U+009F are well-formed UTF-8 but still controls, so C2 9B comes out as \xc2\x9b.
    const bool c1Control = code >= 0x80 && code <= 0x9F;
    return valid && !c1Control ? length : 0;
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            // Doubling a literal backslash keeps it distinct from the escapes added below.
            if (c == '\\') out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c == 0x1B) {
            out += "\\e";
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? Utf8Length(text, i) : 0; length > 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            AppendHex(out, c);
            ++i;
        }
    }
    return out;
}

}  // namespace engine
