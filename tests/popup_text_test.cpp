// On a landscape phone every popup's text stays readable, at least 12 CSS pixels, and nothing of it
// lies off the screen; what a short screen cannot hold at that size is paged, and every label of the
// popup is shown on one of its pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "engine/text_layout.hpp"
#include "game/PopupPages.hpp"
#include "game/UiHelpers.hpp"
#include "support/game_fixture.hpp"

namespace {

// 915 * 2.625 is about 2402 and 412 * 2.625 about 1082, the device pixels used for the screen
// below.
constexpr float DPR = 2.625f;  // a 915 x 412 CSS pixel browser tab on a phone held sideways

struct Shape {
    const char* name;
    engine::Rect safeArea;
};

// The second safe area leaves 120 pixels free on both sides (120 + 2162 + 120 = 2402) and 89 along
// one long edge (89 + 993 = 1082).
const Shape SHAPES[] = {
    {"Landscape", {0, 0, 2402, 1082}},
    {"LandscapeNotchAndHomeStrip", {120, 89, 2162, 993}},
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The open function runs once the game has started.
struct Popup {
    const char* name;
    std::function<void(GameFixture&)> open;
};

void Spins(GameFixture& f, int count) {
    for (int i = 0; i < count; ++i) {
        f.game->StartSpin();
        f.Advance(6);
    }
}

const Popup POPUPS[] = {
    {"FreeCredits", [](GameFixture& f) { f.game->ShowFreeCredits(); }},
    {"Settings", [](GameFixture& f) { f.game->ShowSettings(); }},
    {"RecallEmpty", [](GameFixture& f) { f.game->ShowRecall(); }},
    {"RecallFull",
     [](GameFixture& f) {
         Spins(f, 12);
         f.game->ShowRecall();
     }},
    {"Odds", [](GameFixture& f) { f.game->ShowOdds(); }},
    {"Leaderboard",
     [](GameFixture& f) {
         // Scores use whole-number division, so rank 7 gets 14285 and rank 30 gets 3333. The board
         // has to be in place before the popup is opened.
         platform::Board board;
         for (int rank = 1; rank <= 30; ++rank)
             board.top.push_back({rank, "Player " + std::to_string(rank), 100'000 / rank, rank == 7});
         f.games.board = board;
         f.game->ShowLeaderboard();
     }},
    {"Achievements", [](GameFixture& f) { f.game->ShowAchievements(); }},
    {"Account", [](GameFixture& f) { f.game->ShowAccount(); }},
    {"Question",
     [](GameFixture& f) {
         f.game->ShowConfirm(f.game->gameView, "REVIEW", ui::REVIEW_TEXT, "LATER", "REVIEW NOW", nullptr);
     }},
};

// Runs one popup on one screen shape. The fixture is built from the test parameter, so the game
// starts at the right size and safe area, and the helpers then measure whatever the popup shows at
// that moment.
class PopupTextTest : public ::testing::TestWithParam<std::tuple<Shape, Popup>> {
  protected:
    PopupTextTest() : f(Options()) {}

    static GameFixtureOptions Options() {
        GameFixtureOptions options;
        options.width = 2402;
        options.height = 1082;
        options.safeArea = std::get<0>(GetParam()).safeArea;
        options.dpi = 160 * DPR;
        return options;
    }

    // The popup opened last, the topmost child of the machine's or the free-credits view.
    engine::Element* TopPopup() {
        // Each match replaces the one before, so the last child wins, and one in the free-credits
        // view wins over the machine's. The width test passes over children narrower than the
        // window; the result is null if none fits.
        engine::Element* top = nullptr;
        for (engine::Element* view : {f.game->gameView, f.game->freeView})
            if (view)
                for (const auto& child : view->children())
                    if (child->ActiveInHierarchy() && !child->IsDestroyed() &&
                        child->size.x >= f.game->WIN_SIZE.x - 1)
                        top = child.get();
        return top;
    }

    // Visits the parent before its children and includes inactive elements, so each visitor has to
    // filter for itself.
    static void Walk(engine::Element& e, const std::function<void(engine::Element&)>& visit) {
        visit(e);
        for (const auto& child : e.children()) Walk(*child, visit);
    }

    // Reads the current screen height, so it is right for the landscape check only once that
    // screen is back. At 1082 pixels, WIN_SIZE.y units cover 1082 / 2.625, about 412 CSS pixels.
    float CssPixelsPerUnit() const {
        return static_cast<float>(f.engine->screen.height) / f.game->WIN_SIZE.y / DPR;
    }

    // The page now: every text shown at least 12 CSS pixels, every box shown inside the screen.
    void ExpectReadablePage(engine::Element& popup, std::set<std::string>& seen, float& smallest) {
        // World coordinates have their origin in the middle of the screen, so the edges lie at
        // plus and minus half the window; the 0.5 below allows for rounding.
        const engine::Vector2 half = f.game->WIN_SIZE * 0.5f;
        Walk(popup, [&](engine::Element& e) {
            if (!e.ActiveInHierarchy() || &e == &popup) return;
            const engine::Rect box = e.WorldRect();
            if (e.image() || e.text()) {
                SCOPED_TRACE(e.name() + (e.text() ? " \"" + e.text()->text + "\"" : ""));
                EXPECT_GE(box.x, -half.x - 0.5f);
                EXPECT_GE(box.y, -half.y - 0.5f);
                EXPECT_LE(box.x + box.width, half.x + 0.5f);
                EXPECT_LE(box.y + box.height, half.y + 0.5f);
            }
            const engine::Text* text = e.text();
            // Disabled or empty text is not counted as seen, so a label hidden this way still
            // fails the final check.
            if (!text || !text->enabled || text->text.empty()) return;
            const float css =
                static_cast<float>(engine::ResolveFontSize(*text, e.size, f.engine->resources())) *
                e.WorldScale().y * CssPixelsPerUnit();
            smallest = std::min(smallest, css);
            EXPECT_GE(css, PopupPages::SMALLEST_TEXT_CSS_PIXELS - 0.01f) << '"' << text->text << '"';
            // Recorded even when the size check fails, so text that is too small is not also
            // reported as never shown.
            seen.insert(text->text);
        });
    }

    GameFixture f;
};

TEST_P(PopupTextTest, EveryPageIsReadableAndOnTheScreen) {
    f.StartGame();
    f.Advance(1);
    std::get<1>(GetParam()).open(f);
    f.Advance(1.5);
    engine::Element* popup = TopPopup();
    ASSERT_NE(popup, nullptr);

    // Every label the popup holds, as the phone held upright shows it (the paging controls aside).
    const engine::Screen landscape = f.engine->screen;
    f.engine->ChangeScreen({1082, 2402, {0, 0, 1082, 2402}, 160 * DPR});
    f.Advance(0.1);
    std::set<std::string> all;
    Walk(*popup, [&](engine::Element& e) {
        if (e.ActiveInHierarchy() && e.text() && !e.text()->text.empty() && e.name() != "Loading")
            all.insert(e.text()->text);
    });
    // With no labels collected, the closing loop would have nothing to check and the test would
    // pass without proving anything.
    ASSERT_FALSE(all.empty());
    // Must come before the pages are measured, as both the paging and the CSS scale depend on the
    // screen.
    f.engine->ChangeScreen(landscape);
    f.Advance(0.1);

    std::set<std::string> seen;
    float smallest = 1e9f;
    // The bound ends the test even if the next button never goes away; labels that would come
    // after page 30 are then reported as never shown.
    for (int page = 0; page < 30; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        ExpectReadablePage(*popup, seen, smallest);
        // Looked up again on every page. A missing or inactive button marks the last page, which
        // has already been checked by then.
        engine::Element* next = f.Find("PopupNext");
        if (!next || !next->ActiveInHierarchy()) break;
        next->button()->Click();
        f.Advance(0.1);
    }
    // Labels are compared by their text alone, so two with the same wording count as one.
    for (const std::string& text : all) EXPECT_TRUE(seen.count(text)) << "never shown: \"" << text << '"';
    RecordProperty("smallest_css_px", std::to_string(smallest));
    std::printf("%s: smallest text %.1f CSS px\n", std::get<1>(GetParam()).name, smallest);
}

// Pairs 2 shapes with 9 popups for 18 tests, named like Landscape_RecallFull.
INSTANTIATE_TEST_SUITE_P(Popups, PopupTextTest,
                         ::testing::Combine(::testing::ValuesIn(SHAPES), ::testing::ValuesIn(POPUPS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
