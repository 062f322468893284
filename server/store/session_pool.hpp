// Sessions kept for reuse, one in use per request at a time; a broken one is dropped and the next
// request connects anew, which is how a server rides out a database restart.
#pragma once

#include <mutex>
#include <vector>

#include "server/store/database.hpp"

namespace games {

class SessionPool {
  public:
    explicit SessionPool(Database& database) : _database(database) {}

    class Lease {
      public:
        Lease(SessionPool& pool, std::unique_ptr<DatabaseSession> session)
            : _pool(pool), _session(std::move(session)) {}
        ~Lease() { _pool.Return(std::move(_session)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        DatabaseSession& operator*() const { return *_session; }
        DatabaseSession* operator->() const { return _session.get(); }

      private:
        SessionPool& _pool;
        std::unique_ptr<DatabaseSession> _session;
    };

    // Throws StoreError (Unavailable) when a new connection cannot be made.
    Lease Acquire() {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            if (!_idle.empty()) {
                auto session = std::move(_idle.back());
                _idle.pop_back();
                return Lease(*this, std::move(session));
            }
        }
        return Lease(*this, _database.Connect());
    }

  private:
    void Return(std::unique_ptr<DatabaseSession> session) {
        if (!session || !session->Healthy()) return;
        session->Rollback();
        const std::lock_guard<std::mutex> lock(_mutex);
        _idle.push_back(std::move(session));
    }

    Database& _database;
    std::mutex _mutex;
    std::vector<std::unique_ptr<DatabaseSession>> _idle;
};

}  // namespace games
