// A full-screen stand-in screen drawn with engine elements: a dark panel that swallows taps, a title,
// a text, an optional countdown label, a close button and optional answer buttons. The root element
// carries the overlay's name ("interstitial", "rewarded", "video", "consent"...), so the automation
// can list what is open.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/element.hpp"

namespace engine {
class Engine;
}

namespace platform {

class StandInOverlay : public engine::Component {
  public:
    struct Options {
        std::string name;
        std::string title;
        std::string body;
        float countdown = 0.0f;                            // seconds; 0: none
        std::string endText = "You may close the ad now";  // the countdown label once it has run out
        bool closeButton = true;
        // Answer buttons along the bottom: caption and action (the overlay closes after it).
        std::vector<std::pair<std::string, std::function<void()>>> answers;
        std::function<void()> onCountdownEnd;
        // watchedToEnd: the countdown had run out when the overlay closed.
        std::function<void(bool watchedToEnd)> onClosed;
    };

    static StandInOverlay& Open(engine::Engine& engine, Options options);

    explicit StandInOverlay(Options options) : _options(std::move(options)) {}
    void Update(float dt) override;
    void OnScreenChange() override;
    void Close();
    float remaining() const { return _remaining; }

  private:
    void Build();
    void BuildContent();
    engine::Element& Label(engine::Element& parent, const std::string& text, int size,
                           engine::Vector2 position, engine::Vector2 box);
    engine::Element& Button(engine::Element& parent, const std::string& caption, engine::Vector2 position,
                            engine::Vector2 box, std::function<void()> action);

    Options _options;
    float _remaining = 0.0f;
    bool _closed = false;
    engine::Text* _countdownText = nullptr;
};

}  // namespace platform
