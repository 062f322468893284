// What a request is in every home: its state, its body within the size limit, its picture, and the
// result it ends with. Each home (libcurl on the desktop, the browser's fetch) drives it to its end.
#include "platform/web_request.hpp"

#include <SDL.h>

#include <utility>

namespace platform {

const char* WebResultName(WebResult result) {
    switch (result) {
        case WebResult::InProgress:
            return "InProgress";
        case WebResult::Success:
            return "Success";
        case WebResult::ConnectionError:
            return "ConnectionError";
        case WebResult::ProtocolError:
            return "ProtocolError";
        case WebResult::DataProcessingError:
            return "DataProcessingError";
    }
    return "?";
}

// ---- WebRequest

WebRequest::WebRequest(std::string url, Kind kind, std::size_t bodyLimit)
    : _url(std::move(url)), _kind(kind), _bodyLimit(bodyLimit) {}

WebRequest::~WebRequest() {
    if (_picture) SDL_FreeSurface(_picture);
}

SDL_Surface* WebRequest::TakePicture() {
    return std::exchange(_picture, nullptr);
}

engine::WaitUntil WebRequest::Wait() {
    return engine::WaitUntil{[self = shared_from_this()] { return self->IsDone(); }};
}

bool WebRequest::AppendFromCurl(const char* data, std::size_t size) {
    if (size > _bodyLimit - _body.size()) {
        _overLimit = true;
        return false;
    }
    _body.append(data, size);
    return true;
}

void WebRequest::Finish(WebResult result, std::string error, std::string failedStep) {
    _result = result;
    _error = std::move(error);
    _failedStep = std::move(failedStep);
}

}  // namespace platform
