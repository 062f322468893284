// Shared set-up of the component tests: an engine with a 0.005 s fixed step, its virtual driver, and
// a throw-away resource folder holding a few small sprites of known sizes.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/engine.hpp"
#include "engine/virtual_driver.hpp"

namespace components_test {

// Sprites the tests load, with their native sizes.
struct SpriteFile {
    const char* name;
    int width;
    int height;
};
inline constexpr SpriteFile SPRITES[] = {
    {"probe", 37, 23},  {"pressed", 37, 23}, {"disabled", 37, 23}, {"glow", 60, 40},      {"coin_1", 40, 40},
    {"coin_2", 44, 44}, {"coin_3", 48, 48},  {"item_3", 80, 70},   {"item_3_on", 82, 72},
};

class ResourceFolder {
  public:
    ResourceFolder() {
        _root = std::filesystem::temp_directory_path() / ("qv_components_" + std::to_string(::getpid()));
        std::filesystem::create_directories(_root / "Images");
        for (const SpriteFile& s : SPRITES) {
            SDL_Surface* surface =
                SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ARGB8888);
            SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 180, 40, 255));
            IMG_SavePNG(surface, (_root / "Images" / (std::string(s.name) + ".png")).c_str());
            SDL_FreeSurface(surface);
        }
    }
    ~ResourceFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }
    std::string path() const { return _root.string(); }

  private:
    std::filesystem::path _root;
};

inline const ResourceFolder& Resources() {
    static const ResourceFolder folder;
    return folder;
}

inline engine::EngineOptions Options(std::uint64_t seed = 1234) {
    engine::EngineOptions options;
    options.resourceRoot = Resources().path();
    options.seed = seed;
    return options;
}

class EngineTest : public ::testing::Test {
  protected:
    EngineTest() { engine.time.fixedDeltaTime = 0.005f; }

    engine::Engine engine{Options()};
    engine::VirtualDriver driver{engine};
};

}  // namespace components_test
