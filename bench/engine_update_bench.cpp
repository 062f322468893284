// One frame's update (input, fixed steps, start, updates, routines, destruction; no rendering) of a tree
// of about 300 elements shaped like the machine screen: panels holding rows of images, buttons and labels,
// most with a couple of components doing a little work each frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.hpp"

namespace {

class Spinner : public engine::Component {
  public:
    void Update(float dt) override { element().localRotation += 90.0f * dt; }
    void FixedUpdate(float dt) override {
        _offset += 200.0f * dt;
        if (_offset > 85.0f) _offset -= 85.0f;
        element().localPosition.y = _offset;
    }

  private:
    float _offset = 0.0f;
};

class Pulser : public engine::Component {
  public:
    void Start() override { StartRoutine(Pulse()); }
    engine::Routine Pulse() {
        for (;;) {
            element().localScale = {1.1f, 1.1f};
            co_await engine::WaitSeconds{0.25f};
            element().localScale = {1.0f, 1.0f};
            co_await engine::NextFrame{};
        }
    }
};

void BuildTree(engine::Engine& e, int panels, int perPanel) {
    engine::Element& root = e.CreateElement("GameView");
    for (int p = 0; p < panels; ++p) {
        engine::Element& panel = e.CreateElement("panel");
        panel.SetParent(&root);
        panel.AddImage();
        panel.mask = p % 2 == 0;
        for (int i = 0; i < perPanel; ++i) {
            engine::Element& item = e.CreateElement("item");
            item.SetParent(&panel);
            item.localPosition = {static_cast<float>(i * 20 - 100), static_cast<float>(p * 30 - 300)};
            item.AddImage();
            if (i % 3 == 0) item.AddButton();
            if (i % 3 == 1) item.AddText().text = std::to_string(i);
            item.AddComponent<Spinner>();
            if (i % 2 == 0) item.AddComponent<Pulser>();
        }
    }
}

void BM_EngineFrameUpdate(benchmark::State& state) {
    engine::EngineOptions options;
    options.seed = 1;
    engine::Engine e(std::move(options));
    e.time.fixedDeltaTime = 0.005f;
    const int panels = 20;
    BuildTree(e, panels, static_cast<int>(state.range(0)) / panels);
    for (int i = 0; i < 10; ++i) e.Frame(1 / 60.0f);  // start everything and warm the buffers
    for (auto _ : state) e.Frame(1 / 60.0f);
    state.counters["elements"] = static_cast<double>(state.range(0) + panels + 1);
}
BENCHMARK(BM_EngineFrameUpdate)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
