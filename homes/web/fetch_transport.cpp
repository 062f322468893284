// The browser's transport, over emscripten_fetch (the page's XMLHttpRequest). The browser verifies
// certificates and follows redirects itself; the first address is refused unless it is https, and so
// is an answer whose final address, after the browser's redirects, is not. The size limits are those
// of the desktop and hold while the body arrives: a transfer is aborted from its progress event as
// soon as it passes its limit, and the body is copied into the program's memory only once it is
// whole and within it, so an endless answer never grows that memory. A page has no threads: pictures
// are decoded at once, in the frame that receives them.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>

#include "platform/picture_codec.hpp"
#include "platform/web_transport.hpp"

namespace platform {
namespace {

// The transfer's XMLHttpRequest, which emscripten_fetch keeps by the transfer's id. Closing a transfer
// only forgets it, so one in flight is aborted first, its handlers gone: nothing it still receives
// reaches the closed transfer.
// clang-format off
EM_JS(int, qv_can_fetch, (), { return typeof XMLHttpRequest !== "undefined" ? 1 : 0; });
EM_JS(void, qv_abort_transfer, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    if (!xhr) return;
    xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
    xhr.abort();
});
EM_JS(int, qv_final_address_is_https, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    return xhr && /^https:/i.test(xhr.responseURL) ? 1 : 0;
});
EM_JS(double, qv_body_length, (unsigned id), {
    var xhr = Fetch.xhrs[id - 1];
    return xhr && xhr.response ? xhr.response.byteLength : 0;
});
EM_JS(void, qv_copy_body, (unsigned id, char* into, double length), {
    HEAPU8.set(new Uint8Array(Fetch.xhrs[id - 1].response, 0, length), into);
});
// clang-format on

bool IsHttps(const std::string& url) {
    return url.rfind("https://", 0) == 0;
}

// What the browser's callbacks leave for the next Poll; the transfer's user data.
struct Transfer {
    std::size_t limit;
    bool ended = false;
    bool overLimit = false;
};

Transfer& TransferOf(const emscripten_fetch_t* fetch) {
    return *static_cast<Transfer*>(fetch->userData);
}

// The browser calls this between frames, on success and on failure alike; the transfer is finished in
// the next Poll.
void OnTransferEnded(emscripten_fetch_t* fetch) {
    TransferOf(fetch).ended = true;
}

// As the body arrives: how much came (dataOffset) and the length the answer announced (totalBytes, 0
// when it gave none).
void OnTransferProgress(emscripten_fetch_t* fetch) {
    Transfer& transfer = TransferOf(fetch);
    if (transfer.ended) return;
    if (fetch->dataOffset + fetch->numBytes > transfer.limit || fetch->totalBytes > transfer.limit) {
        transfer.ended = transfer.overLimit = true;
        qv_abort_transfer(fetch->id);
    }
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
    static std::optional<std::string> ContentTypeOf(emscripten_fetch_t* fetch);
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

void WebTransport::Home::Start(const std::shared_ptr<WebRequest>& request, std::size_t limit) {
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
    // Not loaded into memory by the transfer itself: Complete copies a body that is within its limit.
    attributes.attributes = 0;
    attributes.timeoutMSecs =
        static_cast<unsigned long>(WebRequest::TimeoutMs(request->kind(), _options.totalTimeoutMs, _options.textTimeoutMs));
    attributes.onsuccess = OnTransferEnded;
    attributes.onerror = OnTransferEnded;
    attributes.onprogress = OnTransferProgress;
    attributes.userData = new Transfer{limit};
    emscripten_fetch_t* fetch = emscripten_fetch(&attributes, url.c_str());
    if (!fetch) {
        delete static_cast<Transfer*>(attributes.userData);
        request->Finish(WebResult::ConnectionError, "cannot start a transfer", "connect");
        return;
    }
    _active.emplace(fetch, request);
}

// The answer's Content-Type as the browser got it ("" when it sent none); the browser caps the
// headers itself.
std::optional<std::string> WebTransport::Home::ContentTypeOf(emscripten_fetch_t* fetch) {
    const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return std::nullopt;
    std::string headers(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, headers.data(), headers.size());
    headers.resize(length);
    std::istringstream lines(headers);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "content-type") continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        return value.substr(std::min(value.find_first_not_of(' '), value.size()));
    }
    return std::string();
}

void WebTransport::Home::Poll() {
    for (auto it = _active.begin(); it != _active.end();) {
        emscripten_fetch_t* fetch = it->first;
        const bool orphan = it->second.use_count() == 1;
        const bool ended = TransferOf(fetch).ended;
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
    const bool answered = status >= 200 && status < 300;
    const double length = answered ? qv_body_length(fetch->id) : 0;
    request->_overLimit = TransferOf(fetch).overLimit || length > double(request->_bodyLimit);
    const bool refusedAddress = answered && !request->_overLimit && !qv_final_address_is_https(fetch->id);
    const std::optional<std::string> contentType = ContentTypeOf(fetch);
    if (answered && !request->_overLimit && !refusedAddress && length > 0) {
        request->_body.resize(static_cast<std::size_t>(length));
        qv_copy_body(fetch->id, request->_body.data(), length);
    }
    Remove(fetch);

    if (status == 0 && !request->_overLimit)
        request->Finish(WebResult::ConnectionError, "no answer", "connect");
    else if (refusedAddress)
        request->Finish(WebResult::ProtocolError, "redirected to an address that is not https", "redirect");
    else
        Answered(request, status, contentType);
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
    Transfer* transfer = &TransferOf(fetch);
    qv_abort_transfer(fetch->id);
    emscripten_fetch_close(fetch);
    delete transfer;
    _active.erase(fetch);
}

}  // namespace platform
