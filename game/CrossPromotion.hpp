// The cross-promotion's pure parts, kept apart from the routines that fetch and show it so they can be
// checked without a screen: the request address, the server's answer, the picture's cache name and
// format, and the popup's fit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/math.hpp"

class CrossPromotion {
  public:
    struct Answer {
        std::string imageUrl;
        std::string bannerLink;
    };

    // crossUrl + "&platform=ios|android&lang=" + language.
    static std::string RequestUrl(const std::string& crossUrl, bool isIos, const std::string& language);

    // Fields split at every "|"; nothing when there are fewer than two or the first is empty.
    static std::optional<Answer> ParseAnswer(std::string_view body);

    // The text after the last "/" of the address (the whole address when it has none).
    static std::string FileName(std::string_view imageUrl);

    // The last three characters, lower-cased, are "png". A name shorter than that has no extension
    // to test and is treated as JPEG, like any other name.
    static bool IsPngName(std::string_view fileName);

    // The picture's scale: 1 when it fits beside the banner strip with a tenth to spare in width,
    // else shrunk so that it does; never enlarged.
    static float FitScale(int width, int height, engine::Vector2 winSize, float bannerHeight);
};
