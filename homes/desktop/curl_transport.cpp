// The desktop's transport: libcurl's multi interface, every transfer moved on by Poll without waiting,
// and pictures decoded on a background thread (PictureWorker) whose finished jobs wake a waiting poll.
// libcurl is loaded, and the thread started, when the first request needs them: a transfer asked for
// before the library is there waits for the next poll, which loads it, so that a request made while
// the first frame is built never puts libcurl's loading before that frame.
#include <curl/curl.h>

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "homes/desktop/curl_library.hpp"
#include "homes/desktop/picture_worker.hpp"
#include "platform/web_transport.hpp"

namespace platform {
namespace {

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<WebRequest*>(user);
    // Returning less than was given makes curl end the transfer with CURLE_WRITE_ERROR.
    return request->AppendBody(data, size * count) ? size * count : 0;
}

struct HeaderCount {
    WebRequest* request;
    std::size_t limit;
};

size_t OnHeader(char*, size_t size, size_t count, void* user) {
    auto* counted = static_cast<HeaderCount*>(user);
    // Returning less than was given ends the transfer; the request knows why.
    return counted->request->CountHeader(size * count, counted->limit) ? size * count : 0;
}

bool IsOversizedHeader(CURLcode code) {
#if LIBCURL_VERSION_NUM >= 0x080600
    if (code == CURLE_TOO_LARGE) return true;
#endif
    return code == CURLE_OUT_OF_MEMORY;
}

WebError::Kind KindOfCurlCode(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_URL_MALFORMAT:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP_RETURNED_ERROR:
            return WebError::Kind::Protocol;
        case CURLE_FILESIZE_EXCEEDED:
            return WebError::Kind::DataProcessing;
        default:
            return WebError::Kind::Connection;
    }
}

const char* FailedStepOfCurlCode(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return "connect";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_USE_SSL_FAILED:
            return "TLS";
        case CURLE_OPERATION_TIMEDOUT:
            return "timeout";
        case CURLE_HTTP_RETURNED_ERROR:
            return "status";
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_TOO_MANY_REDIRECTS:
            return "redirect";
        case CURLE_FILESIZE_EXCEEDED:
            return "size";
        default:
            return "connect";
    }
}

}  // namespace

class WebTransport::Home final : public WebTransport {
  public:
    explicit Home(const WebRequests::Options& options);
    ~Home() override;

    void Start(const std::shared_ptr<WebRequest>& request, std::size_t limit) override;
    void Decode(const std::shared_ptr<WebRequest>& request) override;
    void Poll() override;
    void PollWaiting(int timeoutMs) override;
    std::size_t ActiveCount() const override { return _waiting.size() + _active.size() + _decoding.size(); }

  private:
    // One transfer: the request it fills and curl's own wording of a failure.
    struct Transfer {
        explicit Transfer(const CurlLibrary& library) : curl(library) {}
        ~Transfer() { curl.slist_free_all(callHeaders); }
        const CurlLibrary& curl;
        std::shared_ptr<WebRequest> request;
        std::array<char, CURL_ERROR_SIZE> error{};
        HeaderCount headers{};
        curl_slist* callHeaders = nullptr;  // a call's header lines, freed with the transfer
    };

    // A transfer asked for before libcurl was loaded.
    struct Waiting {
        std::shared_ptr<WebRequest> request;
        std::size_t limit;
    };

    bool Ready();
    void Begin(const std::shared_ptr<WebRequest>& request, std::size_t limit);
    void BeginWaiting();
    bool Configure(CURL* curl, Transfer& transfer, std::size_t limit) const;
    bool ConfigureCall(CURL* curl, Transfer& transfer) const;
    void Complete(CURL* easy, CURLcode code);
    void Remove(CURL* easy);
    void FinishDecodes();

    const WebRequests::Options& _options;
    const CurlLibrary* _curl = nullptr;
    std::string _curlError;  // why the library is not there, once it was looked for
    CURLM* _multi = nullptr;
    std::vector<Waiting> _waiting;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> _active;
    std::vector<std::shared_ptr<WebRequest>> _decoding;
    std::unique_ptr<PictureWorker> _pictures;
};

std::unique_ptr<WebTransport> WebTransport::Make(const WebRequests::Options& options) {
    return std::make_unique<Home>(options);
}

WebTransport::Home::Home(const WebRequests::Options& options) : _options(options) {}

// The library and the multi handle, made on the first request; false when libcurl cannot be had.
bool WebTransport::Home::Ready() {
    if (_multi) return true;
    if (!_curlError.empty()) return false;
    _curl = CurlLibrary::Load(_curlError);
    if (_curl) _multi = _curl->multi_init();
    if (_curl && !_multi) _curlError = "libcurl cannot make a transfer";
    return _multi != nullptr;
}

WebTransport::Home::~Home() {
    for (auto& waiting : _waiting) waiting.request->Fail({"aborted", WebError::Kind::Connection, "aborted"});
    _pictures.reset();
    for (auto& request : _decoding) {
        request->_decode.reset();
        request->Fail({"aborted", WebError::Kind::Connection, "aborted"});
    }
    _decoding.clear();
    while (!_active.empty()) {
        auto it = _active.begin();
        it->second->request->Fail({"aborted", WebError::Kind::Connection, "aborted"});
        Remove(it->first);
    }
    if (_multi) _curl->multi_cleanup(_multi);
}

void WebTransport::Home::Start(const std::shared_ptr<WebRequest>& request, std::size_t limit) {
    if (_multi || !_curlError.empty())
        Begin(request, limit);
    else
        _waiting.push_back({request, limit});
}

// The transfers asked for before the library was loaded, but those nobody waits for any more.
void WebTransport::Home::BeginWaiting() {
    for (Waiting& waiting : std::exchange(_waiting, {}))
        if (waiting.request.use_count() > 1) Begin(waiting.request, waiting.limit);
}

void WebTransport::Home::Begin(const std::shared_ptr<WebRequest>& request, std::size_t limit) {
    if (!Ready()) {
        request->Fail({"no network library: " + _curlError, WebError::Kind::Connection, "connect"});
        return;
    }
    CURL* easy = _curl->easy_init();
    if (!easy) {
        request->Fail({"cannot start a transfer", WebError::Kind::Connection, "connect"});
        return;
    }
    auto transfer = std::make_unique<Transfer>(*_curl);
    transfer->request = request;
    if (!Configure(easy, *transfer, limit)) {
        _curl->easy_cleanup(easy);
        request->Fail({"address refused", WebError::Kind::Protocol, "address"});
        return;
    }
    if (_curl->multi_add_handle(_multi, easy) != CURLM_OK) {
        _curl->easy_cleanup(easy);
        request->Fail({"cannot start a transfer", WebError::Kind::Connection, "connect"});
        return;
    }
    _active.emplace(easy, std::move(transfer));
}

bool WebTransport::Home::Configure(CURL* curl, Transfer& transfer, std::size_t limit) const {
    const WebRequest& request = *transfer.request;
    const bool call = request.kind() == WebRequest::Kind::Call;
    const bool loopbackHttp =
        call && request.call().allowLoopbackHttp && IsLoopbackHttpAddress(request.url());
    // The safety settings must all take, or the request is not made.
    bool safe =
        _curl->easy_setopt(curl, CURLOPT_URL, request.url().c_str()) == CURLE_OK &&
        _curl->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, loopbackHttp ? "http" : "https") == CURLE_OK &&
        _curl->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
        _curl->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        _curl->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        (_options.caFile.empty() ||
         _curl->easy_setopt(curl, CURLOPT_CAINFO, _options.caFile.c_str()) == CURLE_OK);
    if (!safe || (call && !ConfigureCall(curl, transfer))) return false;
    _curl->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, call ? 0L : 1L);
    _curl->easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(_options.maxRedirects));
    _curl->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, _options.connectTimeoutMs);
    _curl->easy_setopt(
        curl, CURLOPT_TIMEOUT_MS,
        WebRequest::TimeoutMs(request.kind(), _options.totalTimeoutMs, _options.textTimeoutMs));
    _curl->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, _options.lowSpeedBytesPerSecond);
    _curl->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, _options.lowSpeedSeconds);
    // Fails early when the server announces a larger body; the write callback catches the rest.
    _curl->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
    _curl->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    _curl->easy_setopt(curl, CURLOPT_USERAGENT, "quorvex");
    _curl->easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    _curl->easy_setopt(curl, CURLOPT_WRITEDATA, transfer.request.get());
    _curl->easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.error.data());
    transfer.headers = {transfer.request.get(), _options.maxHeaderBytes};
    _curl->easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    _curl->easy_setopt(curl, CURLOPT_HEADERDATA, &transfer.headers);
    return true;
}

bool WebTransport::Home::ConfigureCall(CURL* curl, Transfer& transfer) const {
    const WebCall& call = transfer.request->call();
    for (const std::string& line : call.headers) {
        curl_slist* grown = _curl->slist_append(transfer.callHeaders, line.c_str());
        if (!grown) return false;
        transfer.callHeaders = grown;
    }
    if (call.method == "GET")
        return _curl->easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
               _curl->easy_setopt(curl, CURLOPT_HTTPHEADER, transfer.callHeaders) == CURLE_OK;
    return _curl->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str()) == CURLE_OK &&
           _curl->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size())) ==
               CURLE_OK &&
           _curl->easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, call.body.c_str()) == CURLE_OK &&
           _curl->easy_setopt(curl, CURLOPT_HTTPHEADER, transfer.callHeaders) == CURLE_OK;
}

void WebTransport::Home::Poll() {
    BeginWaiting();
    FinishDecodes();
    CURLM* multi = _multi;
    if (!multi || _active.empty()) return;
    // A request nobody waits for any more (its routine was cancelled) is not worth finishing.
    for (auto it = _active.begin(); it != _active.end();) {
        CURL* easy = it->first;
        bool orphan = it->second->request.use_count() == 1;
        ++it;
        if (orphan) Remove(easy);
    }
    int running = 0;
    _curl->multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = _curl->multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) Complete(message->easy_handle, message->data.result);
    }
}

void WebTransport::Home::PollWaiting(int timeoutMs) {
    BeginWaiting();
    if (_multi && ActiveCount() > 0) _curl->multi_poll(_multi, nullptr, 0, timeoutMs, nullptr);
    Poll();
}

void WebTransport::Home::Complete(CURL* easy, CURLcode code) {
    auto it = _active.find(easy);
    if (it == _active.end()) return;
    std::shared_ptr<WebRequest> request = it->second->request;
    const std::array<char, CURL_ERROR_SIZE> transferError = it->second->error;
    long status = 0;
    _curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    _curl->easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    // No Content-Type at all is an answer that does not say it is text either.
    const std::string contentType = type ? type : "";
    Remove(easy);

    // curl refuses a header line above its own limit with this code before it reaches OnHeader.
    if (IsOversizedHeader(code)) request->_headerOverLimit = true;
    if (code != CURLE_OK && !request->_overLimit && !request->_headerOverLimit) {
        request->_responseCode = status;
        const char* detail = transferError[0] ? transferError.data() : _curl->easy_strerror(code);
        request->Fail({detail, KindOfCurlCode(code), FailedStepOfCurlCode(code)});
    } else {
        Answered(request, status, contentType);
    }
}

void WebTransport::Home::Decode(const std::shared_ptr<WebRequest>& request) {
    request->_decode = std::make_shared<PictureJob>();
    request->_decode->bytes = request->_body;
    request->_decode->maxSide = _options.maxPictureSide;
    // A waiting poll is curl's, woken when a job is done (a picture from the cache folder may come
    // before any transfer, so the library may be loaded here).
    Ready();
    if (!_pictures)
        _pictures = std::make_unique<PictureWorker>(_options.beforeDecode, [curl = _curl, multi = _multi] {
            if (multi) curl->multi_wakeup(multi);
        });
    _pictures->Submit(request->_decode);
    _decoding.push_back(request);
}

void WebTransport::Home::FinishDecodes() {
    // A request nobody holds any more is dropped; its job is skipped or its picture freed with it.
    std::erase_if(_decoding, [](const std::shared_ptr<WebRequest>& request) {
        if (request.use_count() == 1) return true;
        PictureJob& job = *request->_decode;
        if (!job.done.load(std::memory_order_acquire)) return false;
        if (job.decoded) {
            request->_picture = job.decoded->release();
            request->Succeed();
        } else {
            request->Fail({job.decoded.error(), WebError::Kind::DataProcessing, "picture refused"});
        }
        request->_decode.reset();
        return true;
    });
}

void WebTransport::Home::Remove(CURL* easy) {
    _curl->multi_remove_handle(_multi, easy);
    _curl->easy_cleanup(easy);
    _active.erase(easy);
}

}  // namespace platform
