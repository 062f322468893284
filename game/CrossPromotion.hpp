// The cross-promotion's parts that need no screen, kept apart from the routines that fetch and show it:
// the request address, the server's answer, the picture's cache name, format and file, and the fit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/math.hpp"
#include "platform/cache_folder.hpp"

class CrossPromotion {
  public:
    static constexpr std::size_t MAX_CACHED_BYTES = 4 * 1024 * 1024;
    static constexpr int MAX_PICTURE_SIDE = 4096;

    struct Answer {
        std::string imageUrl;
        std::string bannerLink;
    };

    // crossUrl + "&platform=" + platform + "&lang=" + language.
    static std::string RequestUrl(const std::string& crossUrl, std::string_view platform,
                                  const std::string& language);

    // Fields split at every "|"; nothing when there are fewer than two or the first is empty. White
    // space at the end of the link is dropped.
    static std::optional<Answer> ParseAnswer(std::string_view body);

    // The text after the last "/" of the address (the whole address when it has none).
    // An address whose scheme is http (in any case): it travels in the clear.
    static bool IsPlainHttp(std::string_view link);
    static std::string FileName(std::string_view imageUrl);

    // The last three characters, lower-cased, are "png". A name shorter than that has no extension
    // to test and is treated as JPEG, like any other name.
    static bool IsPngName(std::string_view fileName);

    // The cached picture's bytes, or nothing when there is none. A cached file that is not a PNG or
    // JPEG is removed, so the next fetch downloads the picture again.
    static std::optional<std::string> ReadCached(const platform::CacheFolder& cache,
                                                 const std::string& fileName);
    // Keeps a downloaded picture's bytes as they came (they decoded, so they are a valid PNG or JPEG);
    // false (and nothing written) for a name that is not usable as a file name or bytes that are neither.
    static bool WriteCached(const platform::CacheFolder& cache, const std::string& fileName,
                            std::string_view bytes);

    // The picture's scale: 1 when it fits beside the banner strip with a tenth to spare in width,
    // else shrunk so that it does; never enlarged.
    static float FitScale(int width, int height, engine::Vector2 winSize, float bannerHeight);
};
