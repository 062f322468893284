/*
 * Carries a promotion from request to picture without holding anything between calls. The reply is
 * split into a picture address and a link, the address is cut down to a file name, and that name
 * is the key for reading and writing the cache. Both cache steps test the format of the bytes but
 * do not decode them.
 */
#include "game/CrossPromotion.hpp"

#include <algorithm>
#include <cctype>

#include "platform/picture_codec.hpp"

std::string CrossPromotion::RequestUrl(const std::string& crossUrl, std::string_view platform,
                                       const std::string& language) {
    return crossUrl + "&platform=" + std::string(platform) + "&lang=" + language;
}

std::optional<CrossPromotion::Answer> CrossPromotion::ParseAnswer(std::string_view body) {
    auto first = body.find('|');
    if (first == std::string_view::npos || first == 0) return std::nullopt;
    std::string_view rest = body.substr(first + 1);
    // With no second bar, find gives npos and substr takes the whole rest. "a|b|c" yields "a" and
    // "b"; "a|" is accepted with an empty link.
    std::string_view link = rest.substr(0, rest.find('|'));
    // Servers often end the answer with a line break; a link opened with it would be refused.
    while (!link.empty() && std::isspace(static_cast<unsigned char>(link.back()))) link.remove_suffix(1);
    return Answer{std::string(body.substr(0, first)), std::string(link)};
}

bool CrossPromotion::IsPlainHttp(std::string_view link) {
    constexpr std::string_view HTTP = "http:";
    // The length test must come first, because equal reads five characters of link.
    return link.size() >= HTTP.size() &&
           std::equal(HTTP.begin(), HTTP.end(), link.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::string CrossPromotion::FileName(std::string_view imageUrl) {
    auto slash = imageUrl.rfind('/');
    // An address ending in a slash gives an empty name, and a query after the name stays part of
    // it.
    return std::string(slash == std::string_view::npos ? imageUrl : imageUrl.substr(slash + 1));
}

bool CrossPromotion::IsPngName(std::string_view fileName) {
    if (fileName.size() < 3) return false;
    std::string extension(fileName.substr(fileName.size() - 3));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "png";
}

float CrossPromotion::FitScale(int width, int height, engine::Vector2 winSize, float bannerHeight) {
    // Twice the space between the view's centre and the banner, less a gap of 3: height 1136 and
    // banner 100 leave 930.
    float room = (winSize.y * 0.5f - bannerHeight - 3.0f) * 2.0f;
    float widthNeed = width * 1.1f / winSize.x;
    float heightNeed = height / room;
    // The tighter side decides. An 800 by 600 picture in a view 640 wide with room 930 needs 1.375
    // and 0.645, so it shrinks to 1 / 1.375, about 0.73.
    if (width * 1.1f > winSize.x || height > room) return 1.0f / std::max(widthNeed, heightNeed);
    return 1.0f;
}

std::optional<std::string> CrossPromotion::ReadCached(const platform::CacheFolder& cache,
                                                      const std::string& fileName) {
    if (!cache.Exists(fileName)) return std::nullopt;
    auto bytes = cache.Read(fileName, MAX_CACHED_BYTES);
    if (bytes && platform::SniffPictureFormat(*bytes) != platform::PictureFormat::Unknown) return bytes;
    cache.Remove(fileName);
    return std::nullopt;
}

bool CrossPromotion::WriteCached(const platform::CacheFolder& cache, const std::string& fileName,
                                 std::string_view bytes) {
    if (!platform::CacheFolder::IsUsableName(fileName)) return false;
    if (platform::SniffPictureFormat(bytes) == platform::PictureFormat::Unknown) return false;
    return cache.Write(fileName, bytes);
}
