// The yardsticks of the window's figures, set up as the game sets up a window without a graphics
// device (SDL's software renderer, the window's own framebuffer rather than a texture over it):
//   qv_minimal_window W H          opens a window of W x H, clears it, shows that one frame and quits;
//                                  timed as a whole process beside `quorvex --quit-after-frames 1`;
//   qv_minimal_window W H copy S   copies one full-window picture into the window a frame, 60 frames a
//                                  second, for S seconds: the share of a core it takes is what the
//                                  game's win presentation is measured against.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void CopyFrames(SDL_Renderer* renderer, int width, int height, double seconds) {
    SDL_Texture* picture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!picture) return;
    std::string pixels(static_cast<std::size_t>(width) * height * 4, '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 7 + i / 4096);
    SDL_UpdateTexture(picture, nullptr, pixels.data(), width * 4);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    const Uint64 frequency = SDL_GetPerformanceFrequency(), start = SDL_GetPerformanceCounter();
    for (Uint64 frame = 0;; ++frame) {
        const Uint64 due = start + frame * frequency / 60;
        for (SDL_Event event; SDL_PollEvent(&event);) {
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        if (static_cast<double>(now - start) / frequency > seconds) break;
        if (now < due) SDL_Delay(static_cast<Uint32>((due - now) * 1000 / frequency));
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyTexture(picture);
}

}  // namespace

int main(int argc, char** argv) {
    int width = 640, height = 1136;
    if (argc > 2) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
    }
    const bool copy = argc > 4 && std::strcmp(argv[3], "copy") == 0;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    if (copy) CopyFrames(renderer, width, height, std::atof(argv[4]));
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
