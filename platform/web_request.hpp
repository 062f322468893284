// Web GET requests over the transport the home makes (libcurl's multi interface on the desktop, the
// browser's fetch in the page). Nothing here blocks: the app calls
// WebRequests::Poll() once per frame and a routine waits on a request with
//
//   auto request = web.GetText(url);
//   co_await request->Wait();
//   if (request->outcome()) ...   // else outcome().failure() says why
//
// Only https is spoken, for the first address and for every redirect; the peer's certificate and host
// name are always verified; every request has a connect timeout and a low-speed limit (which end a
// silent or dripping server) and a total timeout: seconds for a text answer, which is small, so that
// one dripping just above the low-speed floor cannot hold it for long, and minutes for a picture (a
// slow transfer that still moves is let finish); a body over the size limit, or answer headers over
// theirs, fail the request while they are being received; a text answer must say it is plain text.
// Pictures are decoded by the transport (on the desktop's picture thread, in the page as the answer
// arrives); the request is done once its picture is.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "engine/resources.hpp"
#include "engine/routine.hpp"

namespace platform {

// A picture being decoded by a home that decodes off the main thread; only that home's transport knows
// what it holds.
struct PictureJob;

// A call to a service's interface: a method, header lines and a body, answered with text. A call follows
// no redirect (its answer must come from the address it asked), and its answer keeps its body whatever
// its status, within the text limit, so that the service's reason for a refusal can be read.
struct WebCall {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value", each
    std::string body;
    // Plain http is taken too when the address is this machine's own loopback (127.0.0.1, [::1],
    // localhost): a development server, or a page served from this machine, whose traffic never leaves it.
    bool allowLoopbackHttp = false;
};

// Whether the address is plain http to this machine's loopback.
bool IsLoopbackHttpAddress(const std::string& url);

// Why a request failed: what kind of failure it is (which is what a caller sorts by), the step that
// failed, and what went wrong in words, for logs.
struct WebError {
    enum class Kind {
        Connection,      // no answer: refused, unreachable, timed out, TLS refused, aborted
        Protocol,        // an answer, but not a usable one: HTTP error status, refused redirect
        DataProcessing,  // the body could not be taken: over the size limit, picture not decodable
    };
    std::string message;
    Kind kind = Kind::Connection;
    // In a word or two: "connect", "TLS", "timeout", "status", "redirect", "type", "size",
    // "picture refused", "address", "aborted".
    std::string step;
};

const char* WebErrorKindName(WebError::Kind kind);

// How a request ended: done, or the WebError that says why not.
using WebOutcome = qv::Result<void, WebError>;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
  public:
    enum class Kind { Text, Picture, Call };

    WebRequest(std::string url, Kind kind, std::size_t bodyLimit);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return _url; }
    Kind kind() const { return _kind; }
    // What a call sends; empty for the plain GETs of texts and pictures.
    const WebCall& call() const { return _call; }
    bool IsDone() const { return _outcome.has_value(); }
    // How the request ended; read it once IsDone() (before, it reads as an unfinished connection).
    const WebOutcome& outcome() const;
    // The HTTP status of the last answer, 0 when none came.
    long responseCode() const { return _responseCode; }
    // The body as received (also kept for pictures).
    const std::string& text() const { return _body; }

    // The decoded picture (ARGB8888), owned by the request; nullptr unless a picture request succeeded.
    SDL_Surface* picture() const { return _picture; }
    // Hands the picture over to the caller, who then frees it with SDL_FreeSurface.
    SDL_Surface* TakePicture();
    // The picture as a sprite (the request gives it up).
    std::shared_ptr<engine::Sprite> TakeSprite() {
        SDL_Surface* surface = TakePicture();
        return surface ? engine::Sprite::FromSurface(surface, _url) : nullptr;
    }

    // For routines: co_await request->Wait(); keeps the request alive while waiting.
    engine::WaitUntil Wait();

    // Called by the transfer as body bytes arrive; false once the size limit is passed.
    bool AppendBody(const char* data, std::size_t size);
    // Called by the transfer as header bytes arrive; false once `limit` is passed.
    bool CountHeader(std::size_t size, std::size_t limit);
    // The transfer's whole time: a text answer is small, and gets seconds, not minutes.
    static long TimeoutMs(Kind kind, long totalTimeoutMs, long textTimeoutMs);

  private:
    friend class WebRequests;
    friend class WebTransport;
    void Succeed() { _outcome.emplace(); }
    void Fail(WebError error) { _outcome.emplace(std::move(error)); }
    // The transfer ended with an answer of this status. Finishes the request unless its body is usable,
    // and says whether it is (a text is then done, a picture still to be decoded).
    // `contentType`: the answer's Content-Type, when the transport can tell it.
    bool TakeAnswer(long status, const std::optional<std::string>& contentType);

    std::string _url;
    Kind _kind;
    WebCall _call;
    std::size_t _bodyLimit;
    bool _overLimit = false;
    std::size_t _headerBytes = 0;
    bool _headerOverLimit = false;
    std::optional<WebOutcome> _outcome;  // none while in progress
    long _responseCode = 0;
    std::string _body;
    SDL_Surface* _picture = nullptr;
    std::shared_ptr<PictureJob> _decode;  // while the picture is being decoded
};

// How requests travel in one home: libcurl on the desktop (homes/desktop), the browser's fetch in a
// page (homes/web). Each home defines it in its own file; nothing of it shows here.
class WebTransport;

class WebRequests {
  public:
    struct Options {
        // Trust only this certificate authority instead of the system's (tests and development
        // against a local server). Empty: the system's authorities.
        std::string caFile;
        long connectTimeoutMs = 10000;
        long totalTimeoutMs = 10 * 60 * 1000;
        // The whole of a text request, within totalTimeoutMs.
        long textTimeoutMs = 30 * 1000;
        // A transfer slower than lowSpeedBytesPerSecond for lowSpeedSeconds is ended.
        long lowSpeedBytesPerSecond = 64;
        long lowSpeedSeconds = 10;
        std::size_t maxTextBytes = 256 * 1024;
        std::size_t maxPictureBytes = 4 * 1024 * 1024;
        // All the answer's header lines together.
        std::size_t maxHeaderBytes = 16 * 1024;
        // Decoded pictures larger than this in either direction are refused.
        int maxPictureSide = 4096;
        int maxRedirects = 5;
        // Runs on the decoding thread before each picture is decoded; tests hold decoding with it.
        std::function<void()> beforeDecode;
    };

    WebRequests();
    // Over the transport of the home this program is built for (WebTransport::Make).
    explicit WebRequests(Options options);
    // Over the transport the home makes; it may keep a reference to the options, which live as long
    // as the requests do.
    using MakeTransport = std::function<std::unique_ptr<WebTransport>(const Options&)>;
    WebRequests(Options options, const MakeTransport& makeTransport);
    ~WebRequests();
    WebRequests(const WebRequests&) = delete;
    WebRequests& operator=(const WebRequests&) = delete;

    const Options& options() const { return _options; }

    std::shared_ptr<WebRequest> GetText(const std::string& url);
    // The body is decoded as a PNG or JPEG picture.
    std::shared_ptr<WebRequest> GetPicture(const std::string& url);
    // A call to a service (see WebCall); its answer is text within maxTextBytes.
    std::shared_ptr<WebRequest> Send(WebCall call);
    // A picture received earlier (from the cache folder) decoded the same way, off the main thread;
    // name stands for the address in logs.
    std::shared_ptr<WebRequest> DecodePicture(std::string bytes, const std::string& name);

    // Moves every transfer on as far as it can without waiting and finishes those that ended.
    // Requests nobody holds any more are dropped.
    void Poll();
    // Waits up to timeoutMs for network activity, then polls. For tests that settle the network.
    void PollWaiting(int timeoutMs);
    // Transfers and decodes not finished yet.
    std::size_t ActiveCount() const;

    // Runs after every poll, on the main thread: a service that keeps requests of its own looks at
    // them here. The id removes it again.
    int AddPollListener(std::function<void()> listener);
    void RemovePollListener(int id);

  private:
    std::shared_ptr<WebRequest> Start(const std::string& url, WebRequest::Kind kind);
    void StartDecode(const std::shared_ptr<WebRequest>& request);

    void TellListeners();

    Options _options;
    std::unique_ptr<WebTransport> _transport;
    std::vector<std::pair<int, std::function<void()>>> _listeners;
    int _nextListener = 1;
};

}  // namespace platform
