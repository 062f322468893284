// The periods a board ranks and the key each period's entries are kept under: "all", the ISO week
// ("w2027-01", weeks from Monday 00:00 UTC) and the UTC day ("d2027-01-04").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace games {

enum class BoardSpan { All, Week, Day };
inline constexpr std::array<BoardSpan, 3> BOARD_SPANS{BoardSpan::All, BoardSpan::Week, BoardSpan::Day};

std::optional<BoardSpan> SpanNamed(const std::string& name);  // "all", "week", "day"
const char* SpanName(BoardSpan span);

// The key of the period of `span` that holds the moment `unixMs`.
std::string PeriodKey(BoardSpan span, std::int64_t unixMs);

// Entries are counted per bucket of scores; a bucket holds scores of about the same size (eight
// apart below 1024, then 1/64 of a power of two), so a rank reads a few thousand bucket totals and
// counts inside one bucket only. Buckets rise with the score.
std::int64_t ScoreBucket(std::int64_t score);

}  // namespace games
