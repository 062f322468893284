// The language code sent with the cross-promotion request, and the chance of a store review prompt.
#include <string_view>

#include "engine/engine.hpp"
#include "game/Game.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/UiHelpers.hpp"

namespace {

struct LanguageCode {
    std::string_view language;
    const char* code;
};

// The engine's language names and the codes the promotion server knows; all others are "en".
constexpr LanguageCode LANGUAGE_CODES[] = {
    {"Arabic", "ar"},   {"Chinese", "zh"}, {"ChineseSimplified", "zh"}, {"ChineseTraditional", "tw"},
    {"French", "fr"},   {"German", "de"},  {"Indonesian", "id"},        {"Italian", "it"},
    {"Japanese", "ja"}, {"Korean", "ko"},  {"Portuguese", "pt"},        {"Russian", "ru"},
    {"Spanish", "es"},  {"Thai", "th"},    {"Turkish", "tr"},           {"Vietnamese", "vi"},
};

}  // namespace

std::string Game::Language() const {
    const std::string& language = engine().application.systemLanguage;
    for (const auto& entry : LANGUAGE_CODES)
        if (entry.language == language) return entry.code;
    return "en";
}

void Game::ShowReviewAlert(bool condition) {
    if (!condition) return;
    ShowConfirm(gameView, "REVIEW", ui::REVIEW_TEXT, "LATER", "REVIEW NOW", [this] {
        isReview = true;
        SecurityPlayerPrefs::SetString(std::string("isReview") + PROJECT_VERSION, "True");
        OnReview();
    });
}
