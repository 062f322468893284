/*
 * SpokenText walks the UTF-8 bytes once: at each position it first skips a markup tag, then
 * decodes one code point and copies it, drops it, or notes a gap. SpokenLabel runs on that result
 * and only changes the case of the letters.
 */
#include "app/core/SpokenText.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// The code point starting at text[i] and its length in bytes; a broken sequence reads as one byte.
std::pair<std::uint32_t, std::size_t> CodePoint(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    // The lead byte's high bits give the length; a stray continuation byte falls through to 1. For
    // the star E2 98 85, E2 >> 4 is 0xE, so 3 bytes; E2 & 0x0F leaves 2, and the next two bytes
    // add six bits each to make 0x2605.
    const std::size_t length = first < 0x80 ? 1 : first >> 5 == 0x6 ? 2 : first >> 4 == 0xE ? 3 : first >> 3 == 0x1E ? 4 : 1;
    if (length == 1 || i + length > text.size()) return {first, 1};
    std::uint32_t code = first & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {first, 1};
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    return {code, length};
}

// Arrows, technical and geometric shapes, stars, dingbats, emoji and their variation selectors.
bool DrawnForShow(std::uint32_t code) {
    return (code >= 0x2190 && code <= 0x2BFF) || (code >= 0x1F000 && code <= 0x1FAFF) ||
           (code >= 0xFE00 && code <= 0xFE0F) || code == 0x200D;
}

// The game's rich text tags: <size=…>, </size>, <color=…>, </color>, <b>, <i> and their ends.
std::size_t TagLength(std::string_view text, std::size_t i) {
    static constexpr std::string_view TAGS[] = {"<size=", "</size>", "<color=", "</color>", "<b>", "</b>", "<i>", "</i>"};
    for (std::string_view tag : TAGS) {
        if (text.compare(i, tag.size(), tag) != 0) continue;
        // Zero means no tag here, so an opening such as "<size=" that is never closed is read out
        // as ordinary text.
        const std::size_t end = text.find('>', i);
        return end == std::string_view::npos ? 0 : end - i + 1;
    }
    return 0;
}

}  // namespace

std::string SpokenText(std::string_view drawn) {
    std::string words;
    bool gap = false;
    for (std::size_t i = 0; i < drawn.size();) {
        if (const std::size_t tag = TagLength(drawn, i)) {
            i += tag;
            continue;
        }
        const auto [code, length] = CodePoint(drawn, i);
        if (code == ' ' || code == '\n' || code == '\t' || code == '\r' || code == 0xA0) {
            // A space is only owed here and is written before the next kept character, so none
            // leads or trails. In "A ★ B" the star leaves the gap pending, which gives "A B".
            gap = !words.empty();
        } else if (!DrawnForShow(code)) {
            if (gap) words += ' ';
            gap = false;
            words.append(drawn.substr(i, length));
        }
        i += length;
    }
    return words;
}

std::string SpokenLabel(std::string_view drawn) {
    std::string words = SpokenText(drawn);
    // One lowercase letter keeps the label as drawn. Empty text also counts as shouted, but the
    // loop starts at 1 and does nothing.
    const bool shouted = std::none_of(words.begin(), words.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
    if (shouted)
        for (std::size_t i = 1; i < words.size(); ++i)
            words[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[i])));
    return words;
}
