// Work handed from one thread to a pool: accepted connections waiting for a free worker, each with
// what came with it (its deadline, its stream).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "server/http/connection_stream.hpp"

namespace http {

template <class Item>
class BlockingQueue {
  public:
    void Push(Item item) {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _items.push_back(std::move(item));
        }
        _ready.notify_one();
    }

    // Nothing once the queue is closed and empty.
    std::optional<Item> Pop() {
        std::unique_lock<std::mutex> lock(_mutex);
        _ready.wait(lock, [this] { return _closed || !_items.empty(); });
        if (_items.empty()) return std::nullopt;
        Item item = std::move(_items.front());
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

// A socket just accepted and the deadline it was given when it came in.
struct AcceptedConnection {
    int fd;
    Clock::time_point deadline;
};
using ConnectionQueue = BlockingQueue<AcceptedConnection>;

}  // namespace http
