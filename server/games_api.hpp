// The games service's calls: routes to handlers over the store, with the size caps, the rate limits
// and the error answers every call shares. Each request runs on its own session; nothing but the rate
// buckets outlives it, so any number of processes may answer for one database.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "server/account_store.hpp"
#include "server/http/http_server.hpp"
#include "server/rate_limiter.hpp"
#include "server/store/session_pool.hpp"

namespace games {

struct ApiLimits {
    double addressPerSecond = 50;  // requests of one address (the proxy's X-Real-IP behind nginx)
    double accountPerSecond = 10;  // requests of one signed-in account
    double signupsPerMinute = 10;  // new accounts and transfers of one address
    std::size_t maxBody = 64 * 1024;
    std::size_t maxProgressBody = 256 * 1024;
    std::size_t maxEvents = 200;
};

class GamesApi : public http::HttpHandler {
  public:
    using NowMs = std::function<std::int64_t()>;
    GamesApi(Database& database, ApiLimits limits, NowMs now);

    std::size_t BodyLimit(const http::HttpRequest& head) const override;
    http::HttpResponse Handle(const http::HttpRequest& request) override;

    // Logs one line a request (method, path, status, time) on stderr; never a header or a body.
    void SetLogging(bool on) { _logging = on; }

  private:
    http::HttpResponse Route(const http::HttpRequest& request, const std::string& address);

    http::HttpResponse CreateAccount(const http::HttpRequest& request, const std::string& address);
    http::HttpResponse Me(const http::HttpRequest& request);
    http::HttpResponse Rename(const http::HttpRequest& request);
    http::HttpResponse Events(const http::HttpRequest& request);
    http::HttpResponse Score(const http::HttpRequest& request);
    http::HttpResponse Achievement(const http::HttpRequest& request, const std::string& id);
    http::HttpResponse GetProgress(const http::HttpRequest& request);
    http::HttpResponse PutProgress(const http::HttpRequest& request);
    http::HttpResponse TransferCode(const http::HttpRequest& request);
    http::HttpResponse Transfer(const http::HttpRequest& request, const std::string& address);
    http::HttpResponse Leaderboard(const http::HttpRequest& request, const std::string& id);
    http::HttpResponse Achievements(const http::HttpRequest& request);

    // The signed-in account of the request, charged to its own rate bucket.
    Account Authenticated(DatabaseSession& session, const http::HttpRequest& request);
    void ChargeAccount(const std::string& player);

    SessionPool _pool;
    ApiLimits _limits;
    NowMs _now;
    RateLimiter _byAddress;
    RateLimiter _byAccount;
    RateLimiter _signups;
    bool _logging = false;
};

// The client's address: behind the proxy (a loopback peer) the X-Real-IP it sets, else the peer.
std::string ClientAddress(const http::HttpRequest& request);

}  // namespace games
