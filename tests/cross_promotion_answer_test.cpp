/*
 * Checks the steps that turn a promotion server's answer into a picture on screen. The request
 * address is built from a base address, the platform and the language; the answer is split into a
 * picture address and a link; the picture's file name then serves as its key in the cache folder.
 * The tests call the static functions of CrossPromotion directly and use no server. The cache
 * tests work in a temporary folder and need real picture bytes, since both writing and reading
 * reject data that is not a picture.
 */
#include <gtest/gtest.h>

#include "game/CrossPromotion.hpp"
#include "platform/picture_codec.hpp"
#include "support/hostile_pictures.hpp"
#include "support/promo_server.hpp"

namespace {

TEST(CrossPromotionTest, RequestUrlCarriesPlatformAndLanguage) {
    const std::string cross = "https://promo.example/cross/?title=morvane.qv";
    // The base address already has a query, so the new parameters are joined with an ampersand.
    EXPECT_EQ(CrossPromotion::RequestUrl(cross, "android", "fr"),
              "https://promo.example/cross/?title=morvane.qv&platform=android&lang=fr");
    EXPECT_EQ(CrossPromotion::RequestUrl(cross, "ios", "ja"),
              "https://promo.example/cross/?title=morvane.qv&platform=ios&lang=ja");
}

TEST(CrossPromotionTest, AnswerNeedsAPictureAndALink) {
    struct Case {
        const char* body;
        bool valid;
        const char* imageUrl;
        const char* bannerLink;
    };
    // The fields are separated by a vertical bar. The first must not be empty and the separator
    // must be present, but the link itself may be empty. Fields after the second are ignored.
    const Case cases[] = {
        {"https://h/p/promo.png|https://store/app", true, "https://h/p/promo.png", "https://store/app"},
        {"https://h/promo.png|https://store/app|third|fourth", true, "https://h/promo.png",
         "https://store/app"},
        {"https://h/promo.png|", true, "https://h/promo.png", ""},
        {"https://h/promo.png||x", true, "https://h/promo.png", ""},
        // A server that ends its answer with a line break or a space: the link is opened without it.
        {"https://h/promo.png|https://store/app\n", true, "https://h/promo.png", "https://store/app"},
        {"https://h/promo.png|https://store/app \r\n", true, "https://h/promo.png", "https://store/app"},
        {"https://h/promo.png|https://store/app\t", true, "https://h/promo.png", "https://store/app"},
        {"|https://store/app", false, "", ""},
        {"https://h/promo.png", false, "", ""},
        {"", false, "", ""},
        {"|", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto answer = CrossPromotion::ParseAnswer(c.body);
        ASSERT_EQ(answer.has_value(), c.valid);
        // An invalid case ends here, because there is no answer to read fields from.
        if (!answer) continue;
        EXPECT_EQ(answer->imageUrl, c.imageUrl);
        EXPECT_EQ(answer->bannerLink, c.bannerLink);
    }
}

TEST(CrossPromotionTest, FileNameAndFormat) {
    struct Case {
        const char* url;
        const char* name;
        bool png;
    };
    // The name is what follows the last slash, or the whole text if there is none. The format
    // check looks at the last three letters without regard to case and does not ask for a dot, so
    // a file called just png passes while ng is too short.
    const Case cases[] = {
        {"https://h/pics/promo.png", "promo.png", true},
        {"https://h/pics/promo.PNG", "promo.PNG", true},
        {"https://h/pics/promo.jpeg", "promo.jpeg", false},
        {"https://h/pics/promo.jpg", "promo.jpg", false},
        {"https://h/pics/png", "png", true},
        {"https://h/pics/ng", "ng", false},
        {"https://h/pics/", "", false},
        {"promo.png", "promo.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CrossPromotion::FileName(c.url), c.name);
        EXPECT_EQ(CrossPromotion::IsPngName(CrossPromotion::FileName(c.url)), c.png);
    }
}

TEST(CrossPromotionTest, FitScaleShrinksButNeverEnlarges) {
    const engine::Vector2 win{640, 1136};
    struct Case {
        const char* name;
        int w, h;
        float bannerHeight;
        float scale;
    };
    // The scale is the smallest of 1, the window width over 1.1 times the picture width, and the
    // free height over the picture height. A width of 581 needs 639.1 of the 640 units and stays
    // at 1. The free height is 1136 less 6, or 1130, and a banner of 50 takes its height twice,
    // leaving 1030.
    const Case cases[] = {
        {"wide picture: width term wins", 1000, 500, 0, 640.0f / 1100.0f},
        {"small picture", 400, 300, 0, 1.0f},
        {"width with exactly a tenth to spare", 581, 300, 0, 1.0f},
        {"tall picture: height term wins", 500, 2260, 0, 1130.0f / 2260.0f},
        {"banner strip takes room", 500, 1130, 50, 1030.0f / 1130.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(CrossPromotion::FitScale(c.w, c.h, win, c.bannerHeight), c.scale, 1e-5f);
    }
}

TEST(CrossPromotionTest, CachedPictureIsKeptAsDownloaded) {
    testing_support::TempDir dir;
    platform::CacheFolder cache(dir.path() / "cache");
    const std::string png = testing_support::SolidPng(30, 20), jpeg = testing_support::SolidJpeg(30, 20);
    struct Case {
        const char* name;
        // A reference, so the picture strings must outlive the cases.
        const std::string& bytes;
    };
    // The name's extension does not matter: the bytes are read back as they came and told apart by
    // their own signature.
    for (Case c : {Case{"promo.png", png}, Case{"promo.PNG", png}, Case{"promo.jpeg", jpeg}, Case{"ab", jpeg},
                   Case{"named.png", jpeg}}) {
        SCOPED_TRACE(c.name);
        // Each picture is read back before the next is written, so promo.png and promo.PNG may
        // share one file where the file system ignores case.
        ASSERT_TRUE(CrossPromotion::WriteCached(cache, c.name, c.bytes));
        EXPECT_EQ(CrossPromotion::ReadCached(cache, c.name), c.bytes);
    }
}

TEST(CrossPromotionTest, CacheFaultsMeanNoCachedPicture) {
    testing_support::TempDir dir;
    platform::CacheFolder cache(dir.path() / "cache");
    const std::string picture = testing_support::SolidPng(8, 8);

    EXPECT_EQ(CrossPromotion::ReadCached(cache, "promo.png"), std::nullopt) << "nothing cached yet";

    // A damaged file is dropped so the picture is downloaded again.
    ASSERT_TRUE(cache.Write("promo.png", "not a picture"));
    EXPECT_EQ(CrossPromotion::ReadCached(cache, "promo.png"), std::nullopt);
    EXPECT_FALSE(cache.Exists("promo.png"));
    EXPECT_FALSE(CrossPromotion::WriteCached(cache, "promo.png", "not a picture either"));

    // Names that cannot serve as a plain file in the folder: the parent folder, the same in
    // percent encoding, one with a backslash separator, and an empty one. The bytes are a valid
    // picture, so the name alone causes the refusal.
    for (const char* hostile : {"..", "%2e%2e", "a\\b", ""}) {
        SCOPED_TRACE(hostile);
        EXPECT_FALSE(CrossPromotion::WriteCached(cache, hostile, picture));
        EXPECT_EQ(CrossPromotion::ReadCached(cache, hostile), std::nullopt);
    }
    // 304 characters, more than the 255 that common file systems allow for one name.
    EXPECT_FALSE(CrossPromotion::WriteCached(cache, std::string(300, 'a') + ".png", picture));
    // Nothing left in the cache folder, and nothing beside it.
    EXPECT_TRUE(std::filesystem::is_empty(cache.path()));
    // The single entry is the cache folder itself. A file written through a parent path would
    // raise the count to 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
