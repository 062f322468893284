// The cross-promotion popup: ask the maker's server which game to promote, fetch its picture (or take
// it from the cache folder) and show it over the machine until the player taps one of its buttons.
// Every failure on the way means no popup and one warning in the log. Pictures are decoded off the
// main thread while the routine waits, so the frames keep coming.
#include <SDL.h>

#include <utility>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/CrossPromotion.hpp"
#include "game/Game.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/UiHelpers.hpp"
#include "platform/address_opener.hpp"
#include "platform/cache_folder.hpp"
#include "platform/clock.hpp"
#include "platform/culture.hpp"
#include "platform/services.hpp"
#include "platform/web_request.hpp"

using namespace ui;

namespace {

constexpr const char* BACKDROP_NAME = "crossPromotion";
constexpr double BANNER_INTERVAL_HOURS = 4;

// "ios" on iOS, "web" in a browser page (whose links are web pages), "android" everywhere else.
const char* PlatformName(engine::RuntimePlatform platform) {
    switch (platform) {
        case engine::RuntimePlatform::IPhone:
            return "ios";
        case engine::RuntimePlatform::Web:
            return "web";
        default:
            return "android";
    }
}

// One line per failed fetch, naming the step that failed (connect, TLS, status, size, picture refused).
void WarnFetchFailed(const std::string& what, const platform::WebRequest& request) {
    const platform::WebOutcome& outcome = request.outcome();
    engine::LogWarning("Cross-promotion: " + what + " not fetched, " + outcome.failure().step +
                       " failed: " + outcome.error() + " (" + request.url() + ")");
}

}  // namespace

engine::Routine Game::WWWBannerInfo() {
    platform::WebRequests* web = _services.webRequests;
    if (!web || crossUrl.empty()) co_return;  // a build without a promotion server asks nobody
    std::shared_ptr<platform::WebRequest> request = web->GetText(
        CrossPromotion::RequestUrl(crossUrl, PlatformName(engine().application.platform), Language()));
    co_await request->Wait();
    if (!request->outcome()) {
        WarnFetchFailed("answer", *request);
        co_return;
    }
    const std::optional<CrossPromotion::Answer> answer = CrossPromotion::ParseAnswer(request->text());
    request.reset();
    if (!answer) {
        engine::LogWarning("Cross-promotion: the server's answer names no picture");
        co_return;
    }

    const std::string fileName = CrossPromotion::FileName(answer->imageUrl);
    std::optional<std::string> cached =
        _services.cacheFolder ? CrossPromotion::ReadCached(*_services.cacheFolder, fileName) : std::nullopt;
    if (cached) {
        std::shared_ptr<platform::WebRequest> decode = web->DecodePicture(std::move(*cached), fileName);
        cached.reset();
        co_await decode->Wait();
        std::shared_ptr<engine::Sprite> picture = decode->TakeSprite();
        if (picture) {
            if (!isBanner) ShowBanner(picture, answer->bannerLink);
            co_return;
        }
        // A cached file that does not decode is dropped and the picture downloaded again.
        engine::Log("Cross-promotion: cached " + fileName + " dropped: " + decode->outcome().error());
        _services.cacheFolder->Remove(fileName);
    }
    StartRoutine(WWWBannerImage(answer->imageUrl, answer->bannerLink));
}

engine::Routine Game::WWWBannerImage(std::string imageUrl, std::string bannerLink) {
    platform::WebRequests* web = _services.webRequests;
    if (!web || crossUrl.empty()) co_return;  // a build without a promotion server asks nobody
    std::shared_ptr<platform::WebRequest> request = web->GetPicture(imageUrl);
    co_await request->Wait();
    if (!request->outcome()) {
        WarnFetchFailed("picture", *request);
        co_return;
    }
    const std::string fileName = CrossPromotion::FileName(imageUrl);
    std::shared_ptr<engine::Sprite> picture = request->TakeSprite();
    // The bytes decoded, so they are kept as they came, without encoding the picture again. A name the
    // cache folder will not take is not written; the picture is shown all the same.
    if (_services.cacheFolder) CrossPromotion::WriteCached(*_services.cacheFolder, fileName, request->text());
    request.reset();
    if (picture && !isBanner) ShowBanner(picture, bannerLink);
}

void Game::ShowBanner(std::shared_ptr<engine::Sprite> picture, std::string bannerLink) {
    if (isBanner || !picture || !bannerView) return;
    isBanner = true;
    auto& eng = engine();
    const int w = picture->width();
    const int h = picture->height();

    auto& backdrop =
        Place(CreateImage(eng, BACKDROP_NAME, "", WIN_SIZE, {0, 0, 0, 0.3f}, SLICED), *bannerView, {0, 0});
    KeepLaidOut(backdrop, [this](engine::Element& e) { e.size = WIN_SIZE; });
    const engine::ElementHandle popup = backdrop.handle();
    auto close = [this, popup] {
        if (auto* element = popup.Get()) engine().Destroy(*element);
        isBanner = false;
    };
    auto open = [this, close, link = std::move(bannerLink)] {
        // The link came from the network; one that travels in the clear could have been changed on the
        // way, and is not opened.
        if (CrossPromotion::IsPlainHttp(link)) {
            engine::LogWarning("Cross-promotion: the link " + link + " is not https and is not opened");
        } else if (_services.addressOpener) {
            if (const qv::Status opened = _services.addressOpener->OpenURL(link); !opened)
                engine::LogWarning(opened.error());
        }
        close();
    };

    auto& banner =
        Place(CreateButton(eng, "Banner", std::move(picture), NATIVE, open, "", ""), backdrop, {0, 0});
    KeepLaidOut(banner, [this, w, h](engine::Element& e) {
        e.localPosition = PopupCentre();
        const float scale = CrossPromotion::FitScale(w, h, WIN_SIZE, BANNER_HEIGHT);
        e.localScale = {scale, scale};
    });

    Place(CreateButton(eng, "CrossPromotionClose", "Images/bt_close", NATIVE, close, "", ""), banner,
          {static_cast<float>(w / 2 - 10), static_cast<float>(h / 2 - 10)});
    auto& download = Place(CreateButton(eng, "", "Images/bt_green", {240, 80}, open, "", ""), banner,
                           {0, static_cast<float>(80 - h / 2)});
    Outlined(Place(CreateLabel(eng, "", COMMON_FONT, "DOWNLOAD", 35, WHITE, {200, 60}, MIDDLE_CENTER, 1),
                   download, {0, 0}),
             {0, 0, 0, 1});

    SecurityPlayerPrefs::SetString("banner", culture().FormatDateTime(UtcNow()));
}

void Game::OnResume() {
    std::string banner = SecurityPlayerPrefs::GetString("banner", "");
    if (banner.empty()) {
        banner = culture().FormatDateTime(UtcNow());
        SecurityPlayerPrefs::SetString("banner", banner);
    }
    // A value that does not parse as a date is damaged and reads as "never": fetch, and a shown popup
    // stores a fresh time.
    const auto last = culture().ParseDateTime(banner, platform::DateTimeKind::Utc);
    if (!last || last->AddHours(BANNER_INTERVAL_HOURS) < UtcNow()) StartRoutine(WWWBannerInfo());
}
