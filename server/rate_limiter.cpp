/*
 * Each key spends from its own bucket, which is topped up for the time elapsed when it is looked
 * at, so no timer is needed. One mutex guards the map; Refill and MakeRoom rely on Take holding
 * it.
 */
#include "server/rate_limiter.hpp"

#include <algorithm>
#include <vector>

namespace games {

void RateLimiter::Refill(Bucket& bucket, std::int64_t nowMs) const {
    // A clock that steps back counts as no time passed, so no tokens are lost.
    const std::int64_t elapsed = std::max<std::int64_t>(0, nowMs - bucket.updatedMs);
    // At 10 tokens a second, 250 ms adds 2.5.
    bucket.tokens = std::min(_burst, bucket.tokens + static_cast<double>(elapsed) * _perSecond / 1000.0);
    bucket.updatedMs = std::max(bucket.updatedMs, nowMs);
}

void RateLimiter::MakeRoom(std::int64_t nowMs) {
    for (auto it = _buckets.begin(); it != _buckets.end();) {
        Refill(it->second, nowMs);
        // A full bucket equals the one a new key gets, so dropping it changes no later answer.
        it = it->second.tokens >= _burst ? _buckets.erase(it) : std::next(it);
    }
    if (_buckets.size() < _maxKeys) return;
    std::vector<std::pair<std::int64_t, std::string>> byAge;
    for (const auto& [key, bucket] : _buckets) byAge.emplace_back(bucket.updatedMs, key);
    std::sort(byAge.begin(), byAge.end());
    for (std::size_t i = 0; i < byAge.size() / 2; ++i) _buckets.erase(byAge[i].second);
}

bool RateLimiter::Take(const std::string& key, std::int64_t nowMs, double cost) {
    const std::lock_guard<std::mutex> lock(_mutex);
    auto found = _buckets.find(key);
    if (found == _buckets.end()) {
        if (_buckets.size() >= _maxKeys) MakeRoom(nowMs);
        found = _buckets.emplace(key, Bucket{_burst, nowMs}).first;
    }
    Refill(found->second, nowMs);
    if (found->second.tokens < cost) return false;
    found->second.tokens -= cost;
    return true;
}

std::size_t RateLimiter::Keys() const {
    const std::lock_guard<std::mutex> lock(_mutex);
    return _buckets.size();
}

}  // namespace games
