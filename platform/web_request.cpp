// What a request is in every home: its state, its body within the size limit, its picture, and the
// result it ends with, and the calls that start one. Each home's transport (libcurl on the desktop,
// the browser's fetch) drives it to its end.
#include "platform/web_request.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "platform/web_transport.hpp"

namespace platform {

const char* WebErrorKindName(WebError::Kind kind) {
    switch (kind) {
        case WebError::Kind::Connection:
            return "connection";
        case WebError::Kind::Protocol:
            return "protocol";
        case WebError::Kind::DataProcessing:
            return "data processing";
    }
    return "?";
}

bool IsLoopbackHttpAddress(const std::string& url) {
    for (const char* origin : {"http://127.0.0.1", "http://[::1]", "http://localhost"}) {
        const std::string prefix = origin;
        if (url.compare(0, prefix.size(), prefix) != 0) continue;
        // An address that ends right after the prefix is treated as if '/' followed. A longer host
        // name that merely starts with localhost has another character here and does not match.
        const char next = url.size() > prefix.size() ? url[prefix.size()] : '/';
        if (next == '/' || next == ':') return true;
    }
    return false;
}

// ---- WebRequest

WebRequest::WebRequest(std::string url, Kind kind, std::size_t bodyLimit)
    : _url(std::move(url)), _kind(kind), _bodyLimit(bodyLimit) {}

WebRequest::~WebRequest() {
    // Frees a picture nobody took; after TakePicture the pointer is null.
    if (_picture) SDL_FreeSurface(_picture);
}

// Hands the surface over to the caller, who must free it. A second call returns null.
SDL_Surface* WebRequest::TakePicture() {
    return std::exchange(_picture, nullptr);
}

engine::WaitUntil WebRequest::Wait() {
    // The condition holds a shared pointer, so the request lives as long as the wait does. This
    // needs a request owned by a shared_ptr, as those made below are.
    return engine::WaitUntil{[self = shared_from_this()] { return self->IsDone(); }};
}

bool WebRequest::AppendBody(const char* data, std::size_t size) {
    // Compared with the room left, since adding the sizes could overflow. With a limit of 100 and
    // 90 bytes held, a piece of 10 fits, while one of 20 is refused whole. The flag makes
    // TakeAnswer end the request with a size error.
    if (size > _bodyLimit - _body.size()) {
        _overLimit = true;
        return false;
    }
    _body.append(data, size);
    return true;
}

const WebOutcome& WebRequest::outcome() const {
    // Reading the outcome too early gives this shared error instead of an empty optional. IsDone
    // tells the two cases apart.
    static const WebOutcome UNFINISHED{
        WebError{"not finished yet", WebError::Kind::Connection, "unfinished"}};
    return _outcome ? *_outcome : UNFINISHED;
}

// Keeps a running total of header bytes. Reaching the limit exactly is allowed; once it is passed,
// the flag stays set and further calls return false.
bool WebRequest::CountHeader(std::size_t size, std::size_t limit) {
    _headerBytes += size;
    if (_headerBytes > limit) _headerOverLimit = true;
    return !_headerOverLimit;
}

long WebRequest::TimeoutMs(Kind kind, long totalTimeoutMs, long textTimeoutMs) {
    // Everything but a picture gets the shorter of the two times. With 30000 in total and 10000
    // for text, a picture has 30000 and a text 10000; with 5000 in total, both have 5000.
    return kind == Kind::Picture ? totalTimeoutMs : std::min(totalTimeoutMs, textTimeoutMs);
}

namespace {

// "text/plain; charset=utf-8" -> "text/plain".
std::string MediaType(const std::string& contentType) {
    // Without a ';' find returns npos and the whole string is kept.
    std::string type = contentType.substr(0, contentType.find(';'));
    const auto begin = type.find_first_not_of(" \t");
    const auto end = type.find_last_not_of(" \t");
    type = begin == std::string::npos ? std::string{} : type.substr(begin, end - begin + 1);
    // tolower is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char.
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

}  // namespace

// Returns true when the body may be used. On false the request has already been ended through
// Fail, so the caller must not end it again. The order decides which error is reported: a 404
// whose body was too long ends as "size", not "status".
bool WebRequest::TakeAnswer(long status, const std::optional<std::string>& contentType) {
    _responseCode = status;
    if (_headerOverLimit) {
        _body.clear();
        Fail({"answer headers over the size limit", WebError::Kind::DataProcessing, "size"});
        return false;
    }
    if (_overLimit) {
        _body.clear();
        Fail({"body over the size limit", WebError::Kind::DataProcessing, "size"});
        return false;
    }
    // The body is kept here, unlike in the other refusals.
    if (status < 200 || status >= 300) {
        Fail({"HTTP status " + std::to_string(status), WebError::Kind::Protocol, "status"});
        return false;
    }
    // A text answer is read as words and addresses; one that says it is something else (a picture, a
    // page) is not what was asked for.
    if (_kind == Kind::Text && contentType && MediaType(*contentType) != "text/plain") {
        _body.clear();
        Fail({"answer of type '" + *contentType + "', not plain text", WebError::Kind::Protocol, "type"});
        return false;
    }
    return true;
}

// ---- WebTransport

void WebTransport::Answered(const std::shared_ptr<WebRequest>& request, long status,
                            const std::optional<std::string>& contentType) {
    if (!request->TakeAnswer(status, contentType)) return;
    // A picture is not finished when its bytes are in: it still has to be decoded. Other kinds
    // succeed at once.
    if (request->_kind == WebRequest::Kind::Picture)
        Decode(request);
    else
        request->Succeed();
}

// ---- WebRequests

WebRequests::WebRequests() : WebRequests(Options{}) {}

WebRequests::WebRequests(Options options)
    : _options(std::move(options)), _transport(WebTransport::Make(_options)) {}

WebRequests::WebRequests(Options options, const MakeTransport& makeTransport)
    : _options(std::move(options)), _transport(makeTransport(_options)) {}

WebRequests::~WebRequests() = default;

std::shared_ptr<WebRequest> WebRequests::GetText(const std::string& url) {
    return Start(url, WebRequest::Kind::Text);
}

std::shared_ptr<WebRequest> WebRequests::GetPicture(const std::string& url) {
    return Start(url, WebRequest::Kind::Picture);
}

std::shared_ptr<WebRequest> WebRequests::Send(WebCall call) {
    // The address is copied out before the next line moves the call. The call must be in place
    // before Start, and its answer is held to the text limit.
    auto request = std::make_shared<WebRequest>(call.url, WebRequest::Kind::Call, _options.maxTextBytes);
    request->_call = std::move(call);
    _transport->Start(request, _options.maxTextBytes);
    return request;
}

std::shared_ptr<WebRequest> WebRequests::DecodePicture(std::string bytes, const std::string& name) {
    auto request = std::make_shared<WebRequest>(name, WebRequest::Kind::Picture, _options.maxPictureBytes);
    // The bytes are already at hand, so no transfer is started; they become the body and go
    // through the same decoding as a downloaded picture. The name stands where the address would.
    request->_body = std::move(bytes);
    StartDecode(request);
    return request;
}

std::shared_ptr<WebRequest> WebRequests::Start(const std::string& url, WebRequest::Kind kind) {
    const std::size_t limit =
        kind == WebRequest::Kind::Text ? _options.maxTextBytes : _options.maxPictureBytes;
    auto request = std::make_shared<WebRequest>(url, kind, limit);
    // The limit goes to the request, for AppendBody, and to the transport as well.
    _transport->Start(request, limit);
    return request;
}

void WebRequests::StartDecode(const std::shared_ptr<WebRequest>& request) {
    _transport->Decode(request);
}

void WebRequests::Poll() {
    _transport->Poll();
    // Comes after the transport's poll, so listeners see what that poll has changed.
    TellListeners();
}

void WebRequests::PollWaiting(int timeoutMs) {
    _transport->PollWaiting(timeoutMs);
    TellListeners();
}

int WebRequests::AddPollListener(std::function<void()> listener) {
    _listeners.emplace_back(_nextListener, std::move(listener));
    // Returns the number just stored and then moves on. Numbers are not handed out again, so an
    // old id cannot remove a newer listener.
    return _nextListener++;
}

void WebRequests::RemovePollListener(int id) {
    std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
}

void WebRequests::TellListeners() {
    // A listener may add or remove listeners while it runs.
    std::vector<int> ids;
    // Works from a list of ids, because iterators into _listeners break when it changes. A
    // listener added during the round is first called at the next poll.
    for (const auto& entry : _listeners) ids.push_back(entry.first);
    for (int id : ids) {
        auto it = std::find_if(_listeners.begin(), _listeners.end(), [id](const auto& e) { return e.first == id; });
        // Removed by an earlier listener in this same round, so it is not called any more.
        if (it == _listeners.end()) continue;
        // Copied, because a listener that removes itself, or adds another and makes the vector
        // grow, would otherwise destroy the function while it runs.
        auto listener = it->second;
        listener();
    }
}

std::size_t WebRequests::ActiveCount() const {
    return _transport->ActiveCount();
}

}  // namespace platform
