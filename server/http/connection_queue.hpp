// Accepted connections wait here for the next free worker, each with the deadline it was given when it
// came in.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "server/http/connection_stream.hpp"

namespace http {

class ConnectionQueue {
  public:
    struct Item {
        int fd;
        Clock::time_point deadline;
    };

    void Push(Item item) {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _items.push_back(item);
        }
        _ready.notify_one();
    }

    // Nothing once the queue is closed and empty.
    std::optional<Item> Pop() {
        std::unique_lock<std::mutex> lock(_mutex);
        _ready.wait(lock, [this] { return _closed || !_items.empty(); });
        if (_items.empty()) return std::nullopt;
        const Item item = _items.front();
        _items.pop_front();
        return item;
    }

    void Close() {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _closed = true;
        }
        _ready.notify_all();
    }

    std::size_t Waiting() {
        const std::lock_guard<std::mutex> lock(_mutex);
        return _items.size();
    }

  private:
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<Item> _items;
    bool _closed = false;
};

}  // namespace http
