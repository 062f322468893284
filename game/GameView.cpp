// The main screen: background, cabinet, reel windows with their columns, lamps, payline overlays,
// the three seven-segment meters and the buttons.
#include <algorithm>

#include "engine/engine.hpp"
#include "engine/readable.hpp"
#include "game/Blink.hpp"
#include "game/Game.hpp"
#include "game/Number.hpp"
#include "game/Reel.hpp"
#include "game/UiHelpers.hpp"
#include "platform/culture.hpp"

using namespace ui;

namespace {

constexpr engine::Color METER_RED{1, 0, 0, 1};
constexpr engine::Color METER_OUTLINE{150 / 255.0f, 0, 0, 1};
constexpr engine::Color CAPTION_PINK{1, 0, 1, 1};

}  // namespace

void Game::InitGameView() {
    auto& eng = engine();

    auto& background =
        Place(CreateImage(eng, "", "Images/pattern", WIN_SIZE, WHITE, TILED), *gameView, {0, 0});
    KeepLaidOut(background, [this](engine::Element& e) { e.size = WIN_SIZE; });
    auto& machine =
        Place(CreateImage(eng, "", "Images/machine", NATIVE, WHITE, SLICED), background, SAFE_POSITION);
    _machine = machine.handle();
    auto& settings = Place(CreateButton(
                               eng, "", "Images/bt_setting", NATIVE,
                               [this] {
                                   PlaySound(buttonSound, 0, 1);
                                   ShowSettings();
                               },
                               "", ""),
                           background, {0, 0});
    KeepLaidOut(settings, [this](engine::Element& e) {
        const float scale = TouchScale(e.size);
        e.localScale = {scale, scale};
        e.localPosition = SAFE_POSITION + SAFE_SIZE * 0.5f - engine::Vector2{50, 50} * scale;
    });
    // The recall of the last spins, in the corner opposite the options.
    auto& recall =
        Place(CreateButton(
                  eng, "RecallButton", "Images/bt_recall", NATIVE, [this] { ShowRecall(); }, "", ""),
              background, {0, 0});
    KeepLaidOut(recall, [this](engine::Element& e) {
        const float scale = TouchScale(e.size);
        e.localScale = {scale, scale};
        e.localPosition =
            SAFE_POSITION + engine::Vector2{-SAFE_SIZE.x * 0.5f + 50 * scale, SAFE_SIZE.y * 0.5f - 50 * scale};
    });

    auto& reelArea = Place(eng.CreateElement(), machine, {0, -120});

    reels.clear();
    for (int i = 0; i < REEL_COUNT; ++i) {
        const float x = 197.0f * i - 197.0f;
        auto& window =
            Place(CreateImage(eng, "Panel", "Images/reel", {170, 260}, WHITE, SLICED), reelArea, {x, 0});
        window.mask = true;
        auto& column = Place(eng.CreateElement("Reel_" + std::to_string(i)), window, {0, 0});
        column.size = {200, 200};
        Place(CreateImage(eng, "ReelCover_" + std::to_string(i), "Images/reel_cover", NATIVE, WHITE, SLICED),
              reelArea, {x, 0});
        auto& reel = column.AddComponent<Reel>();
        reel.InitReel(i, REEL[i], _reelIndex[i]);
        reel.SetCallback([this](int gap, int tag) { OnReelBroke(gap, tag); },
                         [this](int tag) { OnReelStopped(tag); });
        reels.emplace_back(&reel);
    }

    lightImages.clear();
    for (int c = 0; c < 4; ++c) {
        const float f = (c == 0 || c == 3) ? 100.0f : 98.5f;
        const float x = f * (2 * c - 3);
        for (int r = 0; r < 3; ++r) {
            const engine::Vector2 at{x, 100.0f * r - 100.0f};
            Place(CreateImage(eng, "", "Images/light_off", NATIVE, {1, 1, 1, 0.25f}, SLICED), reelArea, at);
            auto& lit = Place(CreateImage(eng, "Light_" + std::to_string(c) + std::to_string(r),
                                          "Images/light_on", NATIVE, WHITE, SLICED),
                              reelArea, at);
            lit.image()->enabled = false;
            lightImages.push_back(&lit);
        }
    }

    paylineImages.clear();
    for (int n = 1; n <= PAYLINES; ++n) {
        auto& line =
            Place(CreateImage(eng, "", "Images/line_" + std::to_string(n), NATIVE, {1, 1, 1, 0.3f}, SLICED),
                  reelArea, {0, 0});
        paylineImages.push_back(&line);
    }

    // One meter: panel, faint "8" segments, the live digits and the caption beneath.
    auto meter = [&](engine::Vector2 panelSize, engine::Vector2 at, const std::string& ghost,
                     engine::Vector2 box, int anchor, const std::string& text,
                     const std::string& caption) -> engine::Element& {
        auto& panel = Place(CreateImage(eng, "", "Images/number_bg", panelSize, WHITE, SLICED), machine, at);
        Place(CreateLabel(eng, "", NUMBER_FONT, ghost, 45, COLOR_FADE, box, anchor, 1), panel, {0, 5})
            .AddComponent<engine::Readable>(engine::Readable::Role::Hidden);  // the faint segments, for the eye
        auto& live =
            Place(CreateLabel(eng, "", NUMBER_FONT, text, 45, METER_RED, box, anchor, 1), panel, {0, 5});
        Outlined(live, METER_OUTLINE);
        auto& label =
            Place(CreateLabel(eng, "", COMMON_FONT, caption, 25, CAPTION_PINK, {200, 100}, MIDDLE_CENTER, 1),
                  panel, {0, -37});
        Outlined(label, OUTLINE);
        return live;
    };

    auto& bet = meter({80, 54}, {240, -290}, "8", {40, 100}, MIDDLE_CENTER, std::to_string(_bet * _payline),
                      "TOTAL BET");
    betNumber = bet.text();

    auto& win = meter({158, 54}, {86, -290}, "88,888", {110, 100}, MIDDLE_RIGHT,
                      culture().FormatGrouped(_win), "WINNER PAID");
    auto& winWidget = win.AddComponent<Number>(culture());
    winNumber = &winWidget;
    winWidget.countsInOneStep = isReducedMotion;
    winWidget.SetNumber(0);

    auto& credit = meter({258, 54}, {-150, -290}, "888,888,888", {210, 100}, MIDDLE_RIGHT, "", "CREDITS");
    auto& creditWidget = credit.AddComponent<Number>(culture());
    creditNumber_main = &creditWidget;
    creditWidget.countsInOneStep = isReducedMotion;
    creditWidget.SetNumber(_credit);
    creditWidget.SetAudio([this] { StartRoutine(PlayCreditSound()); });

    _machineButtons.clear();
    auto button = [&](const std::string& sprite, engine::Vector2 at, int column, int row,
                      std::function<void()> action) -> engine::Element& {
        auto& e = Place(CreateButton(eng, "", "Images/" + sprite, NATIVE, std::move(action),
                                     "Images/" + sprite + "_on", ""),
                        machine, at);
        _machineButtons.push_back({e.handle(), at, column, row});
        return e;
    };
    // Spin and bet max under the right thumb, the rest under the left, when the screen is wide.
    button("bt_spin", {240, -400}, 1, 0, [this] { StartSpin(); });
    button("bt_betmax", {110, -400}, 1, 1, [this] { OnBetMax(); });
    button("bt_payline", {-10, -400}, 0, 0, [this] { OnBetOne(); });
    button("bt_leader", {-135, -400}, 0, 1, [this] { OnLeaderBoard(); });
    auto& free = button("bt_free", {-250, -400}, 0, 2, [this] { OnFreeCredits(); });
    auto& blink = free.AddComponent<Blink>();
    freeCreditBlink = &blink;
    blink.isSteady = isReducedMotion;
    blink.StartBlink("Images/bt_free_fire");
    FitMachineAboveBanner();
}

// Ad networks forbid banners over content, and a tap meant for SPIN must never land on an ad: on a
// screen whose shape leaves less room below the machine than the banner takes (a 3:4 tablet), the
// machine is scaled down about its top edge until its lower edge meets the banner's top. Until a
// banner has loaded there is nothing to clear, and when none ever loads (consent refused, no fill, no
// ads) the machine keeps its native size for good.
MachineFit Game::MachineFitNow() const {
    const engine::Element* machine = _machine.Get();
    const float height = machine ? machine->size.y : 0.0f;
    // The banner stands at the bottom of the safe area, above a home indicator's strip.
    const float safeBottom = SAFE_POSITION.y - SAFE_SIZE.y * 0.5f;
    const std::optional<float> bannerTop =
        _bannerPixels > 0 ? std::optional<float>(safeBottom + BANNER_HEIGHT) : std::nullopt;
    return MachineFit::Above(SAFE_POSITION, height, bannerTop);
}

void Game::FitMachineAboveBanner() {
    engine::Element* machine = _machine.Get();
    if (!machine) return;
    const MachineFit fit = MachineFitNow();
    machine->localScale = {fit.scale, fit.scale};
    machine->localPosition = fit.position;
    LayOutMachineButtons();
}

// On a tall screen the row the cabinet's art is drawn for; on a wide one, where the machine leaves
// room on both sides and its own row would be too small for a finger, two columns beside it, their
// bottoms level with the row. Placed in world terms and turned into the machine's units, so the
// buttons keep their size whatever the machine's fit.
void Game::LayOutMachineButtons() {
    constexpr float GAP = 30;
    const engine::Element* machine = _machine.Get();
    if (!machine) return;
    const float m = machine->localScale.y > 0 ? machine->localScale.y : 1;
    float largest = 1;
    for (const MachineButton& b : _machineButtons)
        if (const engine::Element* e = b.element.Get()) largest = std::max(largest, TouchScale(e->size));
    const float columnWidth = 130 * largest;
    const bool wide = SAFE_SIZE.x >= machine->size.x * m + 2 * (2 * GAP + columnWidth) && largest > 1;
    for (const MachineButton& b : _machineButtons) {
        engine::Element* e = b.element.Get();
        if (!e) continue;
        if (!wide) {
            e->localScale = {1, 1};
            e->localPosition = b.onCabinet;
            continue;
        }
        const float side = b.column == 0 ? -1.0f : 1.0f;
        const engine::Vector2 world{side * (machine->size.x * 0.5f * m + GAP + columnWidth * 0.5f),
                                    b.onCabinet.y * m + b.row * (110 * largest + GAP)};
        e->localScale = {largest / m, largest / m};
        e->localPosition = world * (1 / m);
    }
}

engine::Routine Game::EaseMachineToFit() {
    constexpr float SECONDS = 0.4f;
    engine::Element* machine = _machine.Get();
    if (!machine) co_return;
    const float fromScale = machine->localScale.y;
    const engine::Vector2 from = machine->localPosition;
    for (float t = 0; t < SECONDS;) {
        co_await engine::NextFrame{};
        machine = _machine.Get();
        if (!machine) co_return;
        t += engine().time.deltaTime;
        // Asked again each frame: the banner's room is what the machine eases to, also if it changes.
        const MachineFit target = MachineFitNow();
        const float u = std::min(t / SECONDS, 1.0f);
        const float eased = u * u * (3 - 2 * u);
        const float scale = fromScale + (target.scale - fromScale) * eased;
        machine->localScale = {scale, scale};
        machine->localPosition = from + (target.position - from) * eased;
        LayOutMachineButtons();
    }
}