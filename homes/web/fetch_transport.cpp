// The browser's transport, over the page's own transfers (library_transfers.js, the browser's
// XMLHttpRequest). The browser verifies certificates and follows redirects itself; the first address
// is refused unless it is https, and so is an answer whose final address, after the browser's
// redirects, is not. The size limits are those of the desktop and hold while the body arrives: a
// transfer is aborted from its progress event as soon as it passes its limit, and the body is copied
// into the program's memory only once it is whole and within it, so an endless answer never grows that
// memory. Pictures are checked here (format, size, layout) and decoded by the browser off the main
// thread (library_pictures.js); the node runner, which has no such decoder, decodes them at once.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "homes/web/picture_fallback.hpp"
#include "platform/picture_header.hpp"
#include "platform/web_transport.hpp"

namespace platform {
namespace {

// What library_transfers.js gives the program; a transfer is known by its number.
extern "C" {
int qv_transfer_available();
int qv_transfer_start(const char* url, const char* method, const char* headers, const char* body, double bodyLength,
                      long timeoutMs, double limit);
int qv_transfer_state(int id);
int qv_transfer_status(int id);
int qv_transfer_final_address_is_https(int id);
int qv_transfer_final_origin_is(int id, const char* asked);
std::size_t qv_transfer_headers_length(int id);
void qv_transfer_copy_headers(int id, char* into, std::size_t size);
double qv_transfer_body_length(int id);
void qv_transfer_copy_body(int id, char* into, double length);
void qv_transfer_close(int id);
int qv_picture_decoder_available();
int qv_picture_decode_start(const char* bytes, double length);
int qv_picture_decode_state(int id);
int qv_picture_width(int id);
int qv_picture_height(int id);
void qv_picture_copy(int id, void* into);
void qv_picture_close(int id);
}

enum TransferState { Running = 0, Ended = 1, OverLimit = 2 };
enum DecodeState { Decoding = 0, Decoded = 1, Undecodable = 2 };

// The browser's straight-alpha RGBA pixels as a new ARGB8888 surface, or nullptr.
SDL_Surface* CopyDecoded(int decode) {
    const int width = qv_picture_width(decode), height = qv_picture_height(decode);
    SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!rgba) return nullptr;
    if (rgba->pitch == width * 4) {
        qv_picture_copy(decode, rgba->pixels);
    } else {
        SDL_FreeSurface(rgba);
        return nullptr;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rgba);
    return argb;
}

bool IsHttps(const std::string& url) {
    return url.rfind("https://", 0) == 0;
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
    std::size_t ActiveCount() const override { return _active.size() + _decoding.size(); }

  private:
    struct PictureDecode {
        std::shared_ptr<WebRequest> request;
        int width = 0, height = 0;  // the header's, which the decoded picture must have
    };
    void Complete(int transfer);
    void PollDecodes();
    void FinishDecode(int decode, PictureDecode& job);
    static std::optional<std::string> ContentTypeOf(int transfer);
    void Remove(int transfer);

    const WebRequests::Options& _options;
    std::unordered_map<int, std::shared_ptr<WebRequest>> _active;
    std::unordered_map<int, PictureDecode> _decoding;
};

std::unique_ptr<WebTransport> WebTransport::Make(const WebRequests::Options& options) {
    return std::make_unique<Home>(options);
}

WebTransport::Home::~Home() {
    for (auto& [decode, job] : _decoding) {
        job.request->Fail({"aborted", WebError::Kind::Connection, "aborted"});
        qv_picture_close(decode);
    }
    while (!_active.empty()) {
        auto it = _active.begin();
        it->second->Fail({"aborted", WebError::Kind::Connection, "aborted"});
        Remove(it->first);
    }
}

void WebTransport::Home::Start(const std::shared_ptr<WebRequest>& request, std::size_t limit) {
    const std::string& url = request->url();
    const bool call = request->kind() == WebRequest::Kind::Call;
    const bool loopbackHttp = call && request->call().allowLoopbackHttp && IsLoopbackHttpAddress(url);
    if (!IsHttps(url) && !loopbackHttp) {
        request->Fail({"address refused", WebError::Kind::Protocol, "address"});
        return;
    }
    if (!qv_transfer_available()) {
        request->Fail({"no network in this environment", WebError::Kind::Connection, "connect"});
        return;
    }
    const long timeoutMs = WebRequest::TimeoutMs(request->kind(), _options.totalTimeoutMs, _options.textTimeoutMs);
    // A call's method, header lines ("Name: value", one a line) and body; a plain GET has none.
    std::string method = "GET", headers, body;
    if (call) {
        method = request->call().method;
        for (const std::string& line : request->call().headers) headers += line + "\n";
        if (method != "GET") body = request->call().body;
    }
    _active.emplace(qv_transfer_start(url.c_str(), method.c_str(), headers.c_str(), body.data(), double(body.size()),
                                      timeoutMs, double(limit)),
                    request);
}

// The answer's Content-Type as the browser got it ("" when it sent none); the browser caps the
// headers itself.
std::optional<std::string> WebTransport::Home::ContentTypeOf(int transfer) {
    const std::size_t length = qv_transfer_headers_length(transfer);
    if (length == 0) return std::nullopt;
    std::string headers(length + 1, '\0');
    qv_transfer_copy_headers(transfer, headers.data(), headers.size());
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
    PollDecodes();
    for (auto it = _active.begin(); it != _active.end();) {
        const int transfer = it->first;
        const bool orphan = it->second.use_count() == 1;
        const bool ended = qv_transfer_state(transfer) != Running;
        ++it;
        // A request nobody waits for any more (its routine was cancelled) is not worth finishing.
        if (orphan)
            Remove(transfer);
        else if (ended)
            Complete(transfer);
    }
}

void WebTransport::Home::Complete(int transfer) {
    auto it = _active.find(transfer);
    if (it == _active.end()) return;
    std::shared_ptr<WebRequest> request = it->second;
    const long status = qv_transfer_status(transfer);
    const bool call = request->kind() == WebRequest::Kind::Call;
    // A call's refusal says why in its body, so a call keeps the body of any answer.
    const bool answered = call ? status > 0 : status >= 200 && status < 300;
    const double length = answered ? qv_transfer_body_length(transfer) : 0;
    request->_overLimit = qv_transfer_state(transfer) == OverLimit || length > double(request->_bodyLimit);
    // A call is followed by no redirect of the browser's: its answer must come from the origin it asked.
    const bool finalAddressTaken = call ? qv_transfer_final_origin_is(transfer, request->url().c_str())
                                        : qv_transfer_final_address_is_https(transfer);
    const bool refusedAddress = answered && !request->_overLimit && !finalAddressTaken;
    const std::optional<std::string> contentType = ContentTypeOf(transfer);
    if (answered && !request->_overLimit && !refusedAddress && length > 0) {
        request->_body.resize(static_cast<std::size_t>(length));
        qv_transfer_copy_body(transfer, request->_body.data(), length);
    }
    Remove(transfer);

    if (status == 0 && !request->_overLimit)
        request->Fail({"no answer", WebError::Kind::Connection, "connect"});
    else if (refusedAddress)
        request->Fail({"redirected to an address that is not https", WebError::Kind::Protocol, "redirect"});
    else
        Answered(request, status, contentType);
}

void WebTransport::Home::Decode(const std::shared_ptr<WebRequest>& request) {
    const std::string& body = request->_body;
    if (qv::Status fit = CheckPicture(body, _options.maxPictureSide); !fit) {
        request->Fail({fit.error(), WebError::Kind::DataProcessing, "picture refused"});
    } else if (!qv_picture_decoder_available()) {
        qv::Result<OwnedSurface> decoded = DecodePictureWithoutBrowser(body, _options.maxPictureSide);
        if (!decoded) return request->Fail({decoded.error(), WebError::Kind::DataProcessing, "picture refused"});
        request->_picture = decoded->release();
        request->Succeed();
    } else {
        PictureDecode job{request};
        ReadPictureSize(body, job.width, job.height);
        _decoding.emplace(qv_picture_decode_start(body.data(), double(body.size())), job);
    }
}

// The ended decodes leave the table before their requests finish: a request's listeners may start
// another decode.
void WebTransport::Home::PollDecodes() {
    std::vector<std::pair<int, PictureDecode>> ended;
    for (auto it = _decoding.begin(); it != _decoding.end();) {
        const bool orphan = it->second.request.use_count() == 1;
        if (!orphan && qv_picture_decode_state(it->first) == Decoding) {
            ++it;
            continue;
        }
        ended.emplace_back(it->first, std::move(it->second));
        it = _decoding.erase(it);
    }
    for (auto& [decode, job] : ended) {
        if (job.request.use_count() > 1) FinishDecode(decode, job);
        qv_picture_close(decode);
    }
}

void WebTransport::Home::FinishDecode(int decode, PictureDecode& job) {
    const std::shared_ptr<WebRequest>& request = job.request;
    auto refuse = [&request](const char* why) {
        request->Fail({why, WebError::Kind::DataProcessing, "picture refused"});
    };
    if (qv_picture_decode_state(decode) != Decoded)
        refuse("picture not decodable");
    else if (qv_picture_width(decode) != job.width || qv_picture_height(decode) != job.height)
        refuse("picture not decodable: its size is not its header's");
    else if (!(request->_picture = CopyDecoded(decode)))
        refuse("picture not decodable: out of memory");
    else
        request->Succeed();
}

void WebTransport::Home::Remove(int transfer) {
    qv_transfer_close(transfer);
    _active.erase(transfer);
}

}  // namespace platform
