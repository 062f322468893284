// Token buckets by key (an address, an account), the only thing the server keeps between requests.
// Bounded: past `maxKeys` the buckets that have filled up again are dropped, and if that is not enough
// the oldest half goes, so a flood of new keys costs memory no more than the bound.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace games {

class RateLimiter {
  public:
    // `perSecond` tokens come back each second, up to `burst`.
    RateLimiter(double perSecond, double burst, std::size_t maxKeys = 100000)
        : _perSecond(perSecond), _burst(burst), _maxKeys(maxKeys) {}

    // Takes `cost` tokens from the key's bucket; false (nothing taken) when it has fewer.
    bool Take(const std::string& key, std::int64_t nowMs, double cost = 1);
    std::size_t Keys() const;

  private:
    struct Bucket {
        double tokens;
        std::int64_t updatedMs;
    };
    void Refill(Bucket& bucket, std::int64_t nowMs) const;
    void MakeRoom(std::int64_t nowMs);

    double _perSecond;
    double _burst;
    std::size_t _maxKeys;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

}  // namespace games
