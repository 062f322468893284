// The promotion server's answer and the cache names taken from it: a name the cache folder accepts
// must stay a plain file inside the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/CrossPromotion.hpp"
#include "platform/cache_folder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto answer = CrossPromotion::ParseAnswer(body);
    if (!answer) return 0;
    const std::string name = CrossPromotion::FileName(answer->imageUrl);
    CrossPromotion::IsPngName(name);
    if (!platform::CacheFolder::IsUsableName(name)) return 0;
    const platform::CacheFolder cache("cache");
    const auto path = cache.PathOf(name);
    if (!path || path->parent_path() != cache.path() || path->filename() != name) std::abort();
    if (name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        std::abort();
    return 0;
}
