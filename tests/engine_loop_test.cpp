/*
 * Checks which callbacks the engine gives its components, in what order and how often, along with
 * the clock and the error log. Recorder components write what they hear into a shared Trace while
 * a VirtualDriver steps frames of 1/60 s, and the tests compare the trace or count its entries. A
 * component hears Awake and OnEnable as it is added, Start in the next frame it is active in, and
 * fixed steps only in frames after that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/engine_fixture.hpp"

using engine::Element;
using Trace = std::vector<std::string>;

namespace {

// Pushes every callback it receives into a shared trace, tagged with its name.
class Recorder : public engine::Component {
  public:
    Recorder(Trace* trace, std::string tag) : _trace(trace), _tag(std::move(tag)) {}
    void Awake() override { Push("Awake"); }
    void OnEnable() override { Push("OnEnable"); }
    void OnDisable() override { Push("OnDisable"); }
    void Start() override { Push("Start"); }
    void Update(float) override {
        Push("Update");
        // Clearing the flag first limits this to one spawn. The new component joins while updates
        // are running, which tests that it waits for the next frame to start.
        if (spawnOnUpdate) {
            spawnOnUpdate = false;
            element().AddComponent<Recorder>(_trace, _tag + "+");
        }
        if (throwOnUpdate) throw std::runtime_error("update failed");
    }
    // Steps are counted every time but traced only on request, so tests that compare whole traces
    // need not list them.
    void FixedUpdate(float) override {
        ++fixedSteps;
        if (traceFixed) Push("FixedUpdate");
    }
    void OnDestroy() override { Push("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Push(paused ? "Pause" : "Resume"); }

    bool spawnOnUpdate = false;
    bool throwOnUpdate = false;
    bool traceFixed = false;
    int fixedSteps = 0;

  private:
    void Push(const std::string& what) { _trace->push_back(_tag + " " + what); }
    Trace* _trace;
    std::string _tag;
};

// The trace outlives the engine, whose teardown still reports OnDestroy.
struct TraceHolder {
    Trace trace;
};

// Bases are destroyed in reverse order, so TraceHolder has to come before EngineFixture. With the
// two swapped, the engine's teardown would push OnDestroy into a vector already gone.
class EngineLoop : public ::testing::Test, protected TraceHolder, protected qvtest::EngineFixture {};

TEST_F(EngineLoop, LifecycleRunsInOrder) {
    engine.time.fixedDeltaTime = 1 / 60.0f;  // one fixed step a frame
    Element& e = engine.CreateElement("e");
    auto& r = e.AddComponent<Recorder>(&trace, "a");
    r.traceFixed = true;
    EXPECT_EQ(trace, (Trace{"a Awake", "a OnEnable"}));
    r.spawnOnUpdate = true;
    driver.Frame();  // no fixed step before Start
    EXPECT_EQ(trace, (Trace{"a Awake", "a OnEnable", "a Start", "a Update", "a+ Awake", "a+ OnEnable"}));
    trace.clear();
    driver.Frame();  // the component added during the last update starts now
    EXPECT_EQ(trace, (Trace{"a FixedUpdate", "a+ Start", "a Update", "a+ Update"}));
    trace.clear();
    e.SetActive(false);
    driver.Frame();
    e.SetActive(true);
    engine.Pause();
    engine.Resume();
    engine.DestroyImmediate(e);
    // The frame run while the element was inactive leaves no entry. Pause and Resume arrive
    // without a frame, and DestroyImmediate goes straight to OnDestroy with no OnDisable before
    // it.
    EXPECT_EQ(trace, (Trace{"a OnDisable", "a+ OnDisable", "a OnEnable", "a+ OnEnable", "a Pause", "a+ Pause",
                            "a Resume", "a+ Resume", "a OnDestroy", "a+ OnDestroy"}));
}

TEST_F(EngineLoop, ADestroyedElementGetsNoMoreUpdatesWithinTheFrame) {
    Element& a = engine.CreateElement("a");
    a.AddComponent<Recorder>(&trace, "a");
    Element& b = engine.CreateElement("b");
    b.AddComponent<Recorder>(&trace, "b");
    driver.Frame();
    trace.clear();
    struct Killer : engine::Component {
        Element* victim = nullptr;
        void Update(float) override { engine().Destroy(*victim); }
    };
    a.AddComponent<Killer>().victim = &b;  // runs after a's recorder, before b's
    driver.Frame();
    // The frame had still to reach b when it was destroyed, so b gets no update, and its OnDestroy
    // comes before the same frame ends.
    EXPECT_EQ(trace, (Trace{"a Update", "b OnDestroy"}));
}

TEST_F(EngineLoop, FixedStepCountsFollowGameTime) {
    struct Case {
        float fixed;
        int frames;
        int maxSteps;
        int expected;
    };
    // A frame of 1/60 s holds 3.33 steps of 0.005 s, so the remainder must carry over: dropping it
    // would give 3 x 60 = 180 and not 200. With 0.02 s some frames run no step at all. In the last
    // case 16 steps would fit into the frame and the cap cuts them to 10.
    const Case cases[] = {
        {0.005f, 60, 50, 200},  // the reels' step: exactly 200 a simulated second
        {0.005f, 600, 50, 2000},
        {0.02f, 60, 50, 50},
        {0.001f, 1, 10, 10},  // the cap stops a slow frame from catching up
    };
    for (const Case& c : cases) {
        engine::Engine local(Options());
        engine::VirtualDriver driver(local);
        local.time.fixedDeltaTime = c.fixed;
        local.time.maxFixedStepsPerFrame = c.maxSteps;
        auto& r = local.CreateElement("e").AddComponent<Recorder>(&trace, "e");
        driver.Frame();  // Start; no fixed step before it
        r.fixedSteps = 0;
        driver.Frames(c.frames);
        EXPECT_EQ(r.fixedSteps, c.expected) << c.fixed << " x " << c.frames;
    }
}

TEST_F(EngineLoop, TimeAdvancesByTheFrameAndCountsFrames) {
    driver.Advance(1.0);
    EXPECT_EQ(engine.time.frameCount, 60u);
    EXPECT_NEAR(engine.time.time, 1.0, 1e-6);
    EXPECT_FLOAT_EQ(engine.time.deltaTime, 1 / 60.0f);
}

TEST_F(EngineLoop, AnUpdateThatThrowsIsLoggedAndOthersCarryOn) {
    auto& bad = engine.CreateElement("bad").AddComponent<Recorder>(&trace, "bad");
    bad.throwOnUpdate = true;
    engine.CreateElement("good").AddComponent<Recorder>(&trace, "good");
    driver.Frames(2);
    // One error for each frame shows that a component that threw stays in the loop and is called
    // again.
    EXPECT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "good Update"), 2);
}

TEST_F(EngineLoop, InactiveElementsAreSkipped) {
    Element& parent = engine.CreateElement("parent");
    Element& child = engine.CreateElement("child");
    child.SetParent(&parent);
    child.AddComponent<Recorder>(&trace, "c");
    parent.SetActive(false);
    driver.Frames(3);
    // Switching off the parent disables the child, whose own flag stays true. It was never active
    // during a frame, so it gets neither Start nor Update.
    EXPECT_EQ(trace, (Trace{"c Awake", "c OnEnable", "c OnDisable"}));
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.activeSelf());
}

TEST_F(EngineLoop, SeededRandomRepeats) {
    // Draws from the two engines alternate, so the values match only if each engine has its own
    // generator and both begin from the same state.
    engine::Engine a(Options()), b(Options());
    for (int i = 0; i < 100; ++i) {
        const int x = a.random.Range(0, 99);
        EXPECT_EQ(x, b.random.Range(0, 99));
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 99);
    }
}

}  // namespace
