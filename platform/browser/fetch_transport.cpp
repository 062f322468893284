// WebRequests in the browser, over emscripten_fetch (the page's XMLHttpRequest). The browser verifies
// certificates and follows redirects itself, and a page served over https cannot fall back to plain
// http; the first address is refused unless it is https, and the size limits are those of the desktop.
// A page has no threads: pictures are decoded at once, in the frame that receives them.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>

#include "platform/picture_codec.hpp"
#include "platform/picture_worker.hpp"
#include "platform/web_request.hpp"

namespace platform {
namespace {

// clang-format off
EM_JS(int, qv_can_fetch, (), { return typeof XMLHttpRequest !== "undefined" ? 1 : 0; });
// clang-format on

bool IsHttps(const std::string& url) {
    return url.rfind("https://", 0) == 0;
}

}  // namespace

// ---- WebRequests

namespace {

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

WebRequests::WebRequests() : WebRequests(Options{}) {}

WebRequests::WebRequests(Options options) : _options(std::move(options)) {}

WebRequests::~WebRequests() {
    while (!_active.empty()) {
        auto it = _active.begin();
        it->second->Finish(WebResult::ConnectionError, "aborted", "aborted");
        Remove(it->first);
    }
}

std::shared_ptr<WebRequest> WebRequests::GetText(const std::string& url) {
    return Start(url, WebRequest::Kind::Text);
}

std::shared_ptr<WebRequest> WebRequests::GetPicture(const std::string& url) {
    return Start(url, WebRequest::Kind::Picture);
}

std::shared_ptr<WebRequest> WebRequests::DecodePicture(std::string bytes, const std::string& name) {
    auto request = std::make_shared<WebRequest>(name, WebRequest::Kind::Picture, _options.maxPictureBytes);
    request->_body = std::move(bytes);
    StartDecode(request);
    return request;
}

std::shared_ptr<WebRequest> WebRequests::Start(const std::string& url, WebRequest::Kind kind) {
    const std::size_t limit =
        kind == WebRequest::Kind::Text ? _options.maxTextBytes : _options.maxPictureBytes;
    auto request = std::make_shared<WebRequest>(url, kind, limit);
    if (!IsHttps(url)) {
        request->Finish(WebResult::ProtocolError, "address refused", "address");
        return request;
    }
    if (!qv_can_fetch()) {
        request->Finish(WebResult::ConnectionError, "no network in this environment", "connect");
        return request;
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
        return request;
    }
    _active.emplace(fetch, request);
    return request;
}

bool WebRequests::Configure(void*, WebRequest&, std::size_t) const {
    return true;
}

void WebRequests::Poll() {
    for (auto it = _active.begin(); it != _active.end();) {
        void* fetch = it->first;
        const bool orphan = it->second.use_count() == 1;
        const bool ended = HasEnded(static_cast<emscripten_fetch_t*>(fetch));
        ++it;
        // A request nobody waits for any more (its routine was cancelled) is not worth finishing.
        if (orphan)
            Remove(fetch);
        else if (ended)
            Complete(fetch, 0);
    }
}

// A page cannot wait for the network: the answers come between frames.
void WebRequests::PollWaiting(int) {
    Poll();
}

void WebRequests::Complete(void* handle, int) {
    auto it = _active.find(handle);
    if (it == _active.end()) return;
    std::shared_ptr<WebRequest> request = it->second;
    auto* fetch = static_cast<emscripten_fetch_t*>(handle);
    const long status = fetch->status;
    request->_responseCode = status;
    const bool overLimit = fetch->totalBytes > request->_bodyLimit ||
                           !request->AppendFromCurl(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    Remove(handle);

    if (overLimit) {
        request->_body.clear();
        request->Finish(WebResult::DataProcessingError, "body over the size limit", "size");
    } else if (status == 0) {
        request->Finish(WebResult::ConnectionError, "no answer", "connect");
    } else if (status < 200 || status >= 300) {
        request->Finish(WebResult::ProtocolError, "HTTP status " + std::to_string(status), "status");
    } else if (request->_kind == WebRequest::Kind::Picture) {
        StartDecode(request);
    } else {
        request->Finish(WebResult::Success, {});
    }
}

void WebRequests::StartDecode(const std::shared_ptr<WebRequest>& request) {
    std::string error;
    request->_picture = platform::DecodePicture(request->_body, _options.maxPictureSide, &error);
    if (request->_picture)
        request->Finish(WebResult::Success, {});
    else
        request->Finish(WebResult::DataProcessingError, error, "picture refused");
}

void WebRequests::FinishDecodes() {}

void WebRequests::Remove(void* fetch) {
    emscripten_fetch_close(static_cast<emscripten_fetch_t*>(fetch));
    _active.erase(fetch);
}

}  // namespace platform
