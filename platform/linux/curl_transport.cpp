/*
 * Runs HTTPS downloads and picture decodes for callers that hold a shared WebRequest and watch it
 * finish. Start gives each address its own curl easy handle and adds it to one multi handle; Poll
 * drives the transfers and passes each finished one to Complete, which ends the request or gives a
 * picture's body to the worker. A later Poll collects the decoded picture. The maps and lists here
 * keep a request alive while curl or the worker uses it, and Poll drops one that nobody else
 * holds.
 */
#include <curl/curl.h>

#include <mutex>

#include "platform/picture_codec.hpp"
#include "platform/web_request.hpp"

namespace platform {
namespace {

// curl's global setup has to come before its other calls. The once flag lets several WebRequests
// objects share one setup, even when built on different threads.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// user is the raw pointer Configure set as CURLOPT_WRITEDATA; the entry in _active keeps that
// request alive for as long as curl may call here.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<WebRequest*>(user);
    // Returning less than was given makes curl end the transfer with CURLE_WRITE_ERROR.
    return request->AppendFromCurl(data, size * count) ? size * count : 0;
}

// Timeouts, TLS failures and codes not named here count as connection errors. A body cut off by
// OnBody doesn't reach this function, because Complete tests the size limit first.
WebResult ResultOfCurlCode(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_URL_MALFORMAT:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP_RETURNED_ERROR:
            return WebResult::ProtocolError;
        case CURLE_FILESIZE_EXCEEDED:
            return WebResult::DataProcessingError;
        default:
            return WebResult::ConnectionError;
    }
}

// The step is a finer label than the result: an https address redirected to http ends with
// CURLE_UNSUPPORTED_PROTOCOL, so it gives ProtocolError here above and "redirect" as the step.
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

// ---- WebRequests

WebRequests::WebRequests() : WebRequests(Options{}) {}

WebRequests::WebRequests(Options options) : _options(std::move(options)) {
    InitCurlOnce();
    _multi = curl_multi_init();
    // The callback ends a curl_multi_poll that PollWaiting may be blocked in; curl allows this
    // call from another thread. It captures the handle itself, so the handle must outlive the
    // worker.
    _pictures = std::make_unique<PictureWorker>(_options.beforeDecode, [multi = _multi] {
        if (multi) curl_multi_wakeup(static_cast<CURLM*>(multi));
    });
}

WebRequests::~WebRequests() {
    // The worker goes first because its callback uses the multi handle, which is cleaned up last.
    _pictures.reset();
    for (auto& request : _decoding) {
        request->_decode.reset();
        request->Finish(WebResult::ConnectionError, "aborted", "aborted");
    }
    _decoding.clear();
    // Remove erases the entry, so the loop takes a new begin() each time. Finish comes first,
    // since the map may hold the last reference.
    while (!_active.empty()) {
        auto it = _active.begin();
        it->second->Finish(WebResult::ConnectionError, "aborted", "aborted");
        Remove(it->first);
    }
    curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

std::shared_ptr<WebRequest> WebRequests::GetText(const std::string& url) {
    return Start(url, WebRequest::Kind::Text);
}

std::shared_ptr<WebRequest> WebRequests::GetPicture(const std::string& url) {
    return Start(url, WebRequest::Kind::Picture);
}

// Bytes already in memory join the path of a downloaded picture at the decode step; name takes the
// place of the address.
std::shared_ptr<WebRequest> WebRequests::DecodePicture(std::string bytes, const std::string& name) {
    auto request = std::make_shared<WebRequest>(name, WebRequest::Kind::Picture, _options.maxPictureBytes);
    request->_body = std::move(bytes);
    StartDecode(request);
    return request;
}

// A failure to start returns a request that is already finished, not null, so callers handle it
// like a failed transfer. Until the handle is in _active, each early exit must clean it up itself.
std::shared_ptr<WebRequest> WebRequests::Start(const std::string& url, WebRequest::Kind kind) {
    std::size_t limit = kind == WebRequest::Kind::Text ? _options.maxTextBytes : _options.maxPictureBytes;
    auto request = std::make_shared<WebRequest>(url, kind, limit);
    CURL* easy = curl_easy_init();
    if (!easy || !_multi) {
        if (easy) curl_easy_cleanup(easy);
        request->Finish(WebResult::ConnectionError, "cannot start a transfer", "connect");
        return request;
    }
    if (!Configure(easy, *request, limit)) {
        curl_easy_cleanup(easy);
        request->Finish(WebResult::ProtocolError, "address refused", "address");
        return request;
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        request->Finish(WebResult::ConnectionError, "cannot start a transfer", "connect");
        return request;
    }
    _active.emplace(easy, request);
    return request;
}

bool WebRequests::Configure(void* easy, WebRequest& request, std::size_t limit) const {
    CURL* curl = static_cast<CURL*>(easy);
    // The safety settings must all take, or the request is not made.
    bool safe = curl_easy_setopt(curl, CURLOPT_URL, request.url().c_str()) == CURLE_OK &&
                curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
                curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                (_options.caFile.empty() ||
                 curl_easy_setopt(curl, CURLOPT_CAINFO, _options.caFile.c_str()) == CURLE_OK);
    // A libcurl that doesn't know one of these options answers with an error, and Start then
    // reports "address refused" without connecting.
    if (!safe) return false;
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(_options.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, _options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, _options.totalTimeoutMs);
    // A transfer slower than this limit for lowSpeedSeconds is ended, so a stalled server need not
    // use up the whole total timeout.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, _options.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, _options.lowSpeedSeconds);
    // Fails early when the server announces a larger body; the write callback catches the rest.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
    // Keeps curl from using signals for its timeouts, which would disturb a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "quorvex");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    // curl stores this pointer and the error buffer below without owning them; both must stay
    // valid until Remove cleans up the handle.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
    static_assert(sizeof(request._transferError) >= CURL_ERROR_SIZE);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, request._transferError.data());
    return true;
}

// Decodes are collected before the early return, so pictures finish even when no transfer is
// running.
void WebRequests::Poll() {
    FinishDecodes();
    CURLM* multi = static_cast<CURLM*>(_multi);
    if (!multi || _active.empty()) return;
    // A request nobody waits for any more (its routine was cancelled) is not worth finishing.
    for (auto it = _active.begin(); it != _active.end();) {
        void* easy = it->first;
        bool orphan = it->second.use_count() == 1;
        // Step on first: Remove erases the entry the iterator stood on.
        ++it;
        if (orphan) Remove(easy);
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    // The message becomes invalid once its handle is removed, but both values are copied into
    // Complete's parameters before that happens.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) Complete(message->easy_handle, message->data.result);
    }
}

// Blocks for at most timeoutMs, and less when a socket is ready or the worker wakes it; with
// nothing active it doesn't block.
void WebRequests::PollWaiting(int timeoutMs) {
    if (_multi && ActiveCount() > 0)
        curl_multi_poll(static_cast<CURLM*>(_multi), nullptr, 0, timeoutMs, nullptr);
    Poll();
}

void WebRequests::Complete(void* easy, int curlCode) {
    auto it = _active.find(easy);
    if (it == _active.end()) return;
    // This copy keeps the request alive after Remove erases the map entry. The status must also be
    // read before then, while the handle exists.
    std::shared_ptr<WebRequest> request = it->second;
    auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_RESPONSE_CODE, &status);
    request->_responseCode = status;
    Remove(easy);

    // Tested before the curl code: stopping in OnBody gives CURLE_WRITE_ERROR, which would
    // otherwise be reported as a connection failure.
    if (request->_overLimit) {
        request->Finish(WebResult::DataProcessingError, "body over the size limit", "size");
    } else if (code != CURLE_OK) {
        const char* detail =
            request->_transferError[0] ? request->_transferError.data() : curl_easy_strerror(code);
        request->Finish(ResultOfCurlCode(code), detail, FailedStepOfCurlCode(code));
    } else if (status < 200 || status >= 300) {
        // curl counts a completed 404 answer as CURLE_OK, so the status needs its own test.
        request->Finish(WebResult::ProtocolError, "HTTP status " + std::to_string(status), "status");
    } else if (request->_kind == WebRequest::Kind::Picture) {
        StartDecode(request);
    } else {
        request->Finish(WebResult::Success, {});
    }
}

void WebRequests::StartDecode(const std::shared_ptr<WebRequest>& request) {
    request->_decode = std::make_shared<PictureJob>();
    request->_decode->bytes = request->_body;
    request->_decode->maxSide = _options.maxPictureSide;
    _pictures->Submit(request->_decode);
    _decoding.push_back(request);
}

void WebRequests::FinishDecodes() {
    // A request nobody holds any more is dropped; its job is skipped or its picture freed with it.
    std::erase_if(_decoding, [](const std::shared_ptr<WebRequest>& request) {
        if (request.use_count() == 1) return true;
        PictureJob& job = *request->_decode;
        // Picture and error are read only after done is seen set; the acquire order keeps those
        // reads from moving ahead of it.
        if (!job.done.load(std::memory_order_acquire)) return false;
        // Takes the surface out of the job, leaving the request as its one holder when the job
        // goes.
        request->_picture = std::exchange(job.picture, nullptr);
        if (request->_picture)
            request->Finish(WebResult::Success, {});
        else
            request->Finish(WebResult::DataProcessingError, job.error, "picture refused");
        request->_decode.reset();
        return true;
    });
}

// The order matters: the handle leaves the multi before its cleanup, and the entry goes last
// because erasing it may destroy the request the handle points to.
void WebRequests::Remove(void* easy) {
    curl_multi_remove_handle(static_cast<CURLM*>(_multi), static_cast<CURL*>(easy));
    curl_easy_cleanup(static_cast<CURL*>(easy));
    _active.erase(easy);
}

}  // namespace platform
