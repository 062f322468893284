// The browser's transport, over emscripten_fetch (the page's XMLHttpRequest). The browser verifies
// certificates and follows redirects itself, and a page served over https cannot fall back to plain
// http; the first address is refused unless it is https, and the size limits are those of the desktop.
// A page has no threads: pictures are decoded at once, in the frame that receives them.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <unordered_map>

#include "platform/picture_codec.hpp"
#include "platform/web_transport.hpp"

namespace platform {
namespace {

// clang-format off
EM_JS(int, qv_can_fetch, (), { return typeof XMLHttpRequest !== "undefined" ? 1 : 0; });
// clang-format on

bool IsHttps(const std::string& url) {
    return url.rfind("https://", 0) == 0;
}

// The browser calls this between frames, on success and on failure alike; the transfer is marked
// ended and finished in the next Poll.
char transferEnded;
void OnTransferEnded(emscripten_fetch_t* fetch) {
    fetch->userData = &transferEnded;
}
bool HasEnded(const emscripten_fetch_t* fetch) {
    return fetch->userData == &transferEnded;
}

}  // namespace

class WebTransport::Home final : public WebTransport {
  public:
    explicit Home(const WebRequests::Options& options) : _options(options) {}
    ~Home() override;

    void Start(const std::shared_ptr<WebRequest>& request, std::size_t limit) override;
    void Decode(const std::shared_ptr<WebRequest>& request) override;
    void Poll() override;
    // A page cannot wait for the network: the answers come between frames.
    void PollWaiting(int) override { Poll(); }
    std::size_t ActiveCount() const override { return _active.size(); }

  private:
    void Complete(emscripten_fetch_t* fetch);
    void Remove(emscripten_fetch_t* fetch);

    const WebRequests::Options& _options;
    std::unordered_map<emscripten_fetch_t*, std::shared_ptr<WebRequest>> _active;
};

std::unique_ptr<WebTransport> WebTransport::Make(const WebRequests::Options& options) {
    return std::make_unique<Home>(options);
}

WebTransport::Home::~Home() {
    while (!_active.empty()) {
        auto it = _active.begin();
        it->second->Finish(WebResult::ConnectionError, "aborted", "aborted");
        Remove(it->first);
    }
}

void WebTransport::Home::Start(const std::shared_ptr<WebRequest>& request, std::size_t) {
    const std::string& url = request->url();
    if (!IsHttps(url)) {
        request->Finish(WebResult::ProtocolError, "address refused", "address");
        return;
    }
    if (!qv_can_fetch()) {
        request->Finish(WebResult::ConnectionError, "no network in this environment", "connect");
        return;
    }
    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    std::strcpy(attributes.requestMethod, "GET");
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attributes.timeoutMSecs = static_cast<unsigned long>(_options.totalTimeoutMs);
    attributes.onsuccess = OnTransferEnded;
    attributes.onerror = OnTransferEnded;
    attributes.userData = nullptr;
    emscripten_fetch_t* fetch = emscripten_fetch(&attributes, url.c_str());
    if (!fetch) {
        request->Finish(WebResult::ConnectionError, "cannot start a transfer", "connect");
        return;
    }
    _active.emplace(fetch, request);
}

void WebTransport::Home::Poll() {
    for (auto it = _active.begin(); it != _active.end();) {
        emscripten_fetch_t* fetch = it->first;
        const bool orphan = it->second.use_count() == 1;
        const bool ended = HasEnded(fetch);
        ++it;
        // A request nobody waits for any more (its routine was cancelled) is not worth finishing.
        if (orphan)
            Remove(fetch);
        else if (ended)
            Complete(fetch);
    }
}

void WebTransport::Home::Complete(emscripten_fetch_t* fetch) {
    auto it = _active.find(fetch);
    if (it == _active.end()) return;
    std::shared_ptr<WebRequest> request = it->second;
    const long status = fetch->status;
    if (fetch->totalBytes > request->_bodyLimit ||
        !request->AppendBody(fetch->data, static_cast<std::size_t>(fetch->numBytes)))
        request->_overLimit = true;
    Remove(fetch);

    if (status == 0 && !request->_overLimit) {
        request->Finish(WebResult::ConnectionError, "no answer", "connect");
    } else {
        Answered(request, status);
    }
}

void WebTransport::Home::Decode(const std::shared_ptr<WebRequest>& request) {
    std::string error;
    request->_picture = platform::DecodePicture(request->_body, _options.maxPictureSide, &error);
    if (request->_picture)
        request->Finish(WebResult::Success, {});
    else
        request->Finish(WebResult::DataProcessingError, error, "picture refused");
}

void WebTransport::Home::Remove(emscripten_fetch_t* fetch) {
    emscripten_fetch_close(fetch);
    _active.erase(fetch);
}

}  // namespace platform
