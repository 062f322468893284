// The browser's entry: the page's arguments (Module.arguments) are the program's command line; the
// game then lives as long as the page, driven by the page's frames.
#include <emscripten.h>

#include <iostream>
#include <string>

#include "app/core/Options.hpp"
#include "homes/web/WebApp.hpp"

namespace {
WebApp* page = nullptr;
std::string state;
}  // namespace

// The page's hooks: the automation's (Module.quorvex.state() and .frames()) and the second
// package's arrival.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* qv_state() {
    state = page ? page->State() : std::string("{}");
    return state.c_str();
}
EMSCRIPTEN_KEEPALIVE long qv_frames() {
    return page ? page->frameCount() : 0;
}
EMSCRIPTEN_KEEPALIVE void qv_tap_screen(double x, double y) {
    if (page && page->started()) page->TapScreen(x, y);
}
EMSCRIPTEN_KEEPALIVE void qv_type_code_point(int codePoint) {
    if (page && page->started()) page->TypeCodePoint(codePoint);
}
EMSCRIPTEN_KEEPALIVE void qv_erase_text() {
    if (page && page->started()) page->EditText(KeyAction::EraseText);
}
EMSCRIPTEN_KEEPALIVE void qv_submit_text() {
    if (page && page->started()) page->EditText(KeyAction::SubmitText);
}
EMSCRIPTEN_KEEPALIVE void qv_later_files_arrived() {
    if (page && page->started()) page->LaterFilesArrived();
}
}

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << "quorvex: " << options.error() << "\n";
        return 2;
    }
    page = new WebApp(*options);
    return page->Run();
}
