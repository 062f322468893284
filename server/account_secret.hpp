// The random values the server makes for accounts (ids, device secrets, transfer codes) and the one
// form in which a secret is ever kept: its SHA-256. Comparisons of kept hashes take the same time
// whatever they hold.
#pragma once

#include <cstddef>
#include <string>

namespace games {

// `bytes` random bytes from the system's generator, as lower-case hex.
std::string RandomHex(std::size_t bytes);
// A random number in 0..bound-1.
std::uint64_t RandomBelow(std::uint64_t bound);

std::string Sha256Hex(const std::string& text);
bool SameHash(const std::string& a, const std::string& b);

bool IsLowerHex(const std::string& text, std::size_t length);

inline constexpr std::size_t PLAYER_ID_BYTES = 16;  // 32 hex digits
inline constexpr std::size_t SECRET_BYTES = 32;     // 256 bits, 64 hex digits

}  // namespace games
