// The shared random generator: xoshiro256** with unbiased bounded integers.
// Header-only and free of SDL so that tools and pure-rule tests can use the very same draws.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x9E3779B97F4A7C15ull) { Seed(seed); }

    void Seed(std::uint64_t seed) {
        std::uint64_t x = seed;
        for (auto& word : _state) word = SplitMix(x);
    }

    std::uint64_t NextU64() {
        const std::uint64_t result = Rotl(_state[1] * 5, 7) * 9;
        const std::uint64_t t = _state[1] << 17;
        _state[2] ^= _state[0];
        _state[3] ^= _state[1];
        _state[1] ^= _state[2];
        _state[0] ^= _state[3];
        _state[2] ^= t;
        _state[3] = Rotl(_state[3], 45);
        return result;
    }

    // Uniform integer in a..b, both bounds included (b >= a).
    int Range(int a, int b) {
        const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
        return static_cast<int>(a + static_cast<std::int64_t>(Below(span)));
    }

    // Uniform real in a..b, both bounds reachable.
    float Range(float a, float b) { return a + (b - a) * static_cast<float>(Unit()); }

    // Uniform real in [0, 1].
    double Unit() { return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740991.0); }

private:
    // Lemire's multiply-and-reject: exact uniformity without division in the common case.
    std::uint64_t Below(std::uint64_t span) {
        unsigned __int128 m = static_cast<unsigned __int128>(NextU64()) * span;
        auto low = static_cast<std::uint64_t>(m);
        if (low < span) {
            const std::uint64_t threshold = (0 - span) % span;
            while (low < threshold) {
                m = static_cast<unsigned __int128>(NextU64()) * span;
                low = static_cast<std::uint64_t>(m);
            }
        }
        return static_cast<std::uint64_t>(m >> 64);
    }

    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t SplitMix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t _state[4]{};
};

}  // namespace engine
