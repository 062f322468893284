// The sound mixer and libcurl are loaded when first used. A library that is missing, or that is not
// the one asked for, is refused with words that name it and what is wrong; the build's own loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/mixer_library.hpp"
#include "homes/desktop/curl_library.hpp"

namespace {

using ::testing::HasSubstr;

TEST(LibraryLoadingTest, AMissingOrForeignLibraryIsRefusedByName) {
    struct Case {
        const char* file;
        const char* mixerError;
        const char* curlError;
    };
    const Case cases[] = {
        {"libqv-nowhere.so.0", "cannot load libqv-nowhere.so.0", "cannot load libqv-nowhere.so.0"},
        {"libz.so.1", "libz.so.1 has no Mix_OpenAudio", "libz.so.1 has no curl_easy_init"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string mixerError, curlError;
        EXPECT_FALSE(engine::MixerLibrary::Open(c.file, mixerError));
        EXPECT_THAT(mixerError, HasSubstr(c.mixerError));
        EXPECT_FALSE(platform::CurlLibrary::Open(c.file, curlError));
        EXPECT_THAT(curlError, HasSubstr(c.curlError));
    }
}

TEST(LibraryLoadingTest, TheBuildsLibrariesLoadWithEveryCall) {
    std::string error;
    const engine::MixerLibrary* mixer = engine::MixerLibrary::Load(error);
    ASSERT_NE(mixer, nullptr) << error;
    EXPECT_EQ(engine::MixerLibrary::IfLoaded(), mixer);
    EXPECT_NE(mixer->LoadWAV_RW, nullptr);
    const platform::CurlLibrary* curl = platform::CurlLibrary::Load(error);
    ASSERT_NE(curl, nullptr) << error;
    EXPECT_NE(curl->slist_free_all, nullptr);
    EXPECT_STREQ(curl->easy_strerror(CURLE_OK), "No error");
}

}  // namespace
