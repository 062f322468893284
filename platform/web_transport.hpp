// How requests travel in one home. WebRequests hands every transfer and decode to its transport and
// keeps the rest (limits, results, the calls the game makes) itself. Each home defines its transport in
// a file of its own: homes/desktop/curl_transport.cpp over libcurl, homes/web/fetch_transport.cpp
// over the browser's fetch; a program links exactly one.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/web_request.hpp"

namespace platform {

class WebTransport {
  public:
    virtual ~WebTransport() = default;

    // The transport of the home this program is built for.
    static std::unique_ptr<WebTransport> Make(const WebRequests::Options& options);

    // Starts the transfer of the request's address; one that cannot start finishes its request at once.
    virtual void Start(const std::shared_ptr<WebRequest>& request, std::size_t limit) = 0;
    // Decodes the request's body as a picture; the request is done once its picture is.
    virtual void Decode(const std::shared_ptr<WebRequest>& request) = 0;
    // Moves every transfer on without waiting, finishes those that ended, drops those nobody holds.
    virtual void Poll() = 0;
    // Waits up to timeoutMs for activity where the home can wait, then polls.
    virtual void PollWaiting(int timeoutMs) = 0;
    virtual std::size_t ActiveCount() const = 0;

  protected:
    // A transfer ended with an answer of this status (and Content-Type, when the home can tell it): the
    // request is finished, or its picture decoded.
    void Answered(const std::shared_ptr<WebRequest>& request, long status,
                  const std::optional<std::string>& contentType);

  private:
    class Home;  // defined by the home's own file
};

}  // namespace platform
