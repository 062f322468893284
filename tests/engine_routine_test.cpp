/*
 * Checks in which frame coroutine routines start, resume and end when a driver steps the engine
 * frame by frame. A component writes down a mark and the frame number at its steps; a test starts
 * its routines, advances the driver and compares the marks. Starting a routine runs it to its
 * first wait at once, and later frames resume it. The other tests end routines early, by
 * destroying the owner, by stopping them or by an exception, and check that nothing runs
 * afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/engine_fixture.hpp"

using engine::Element;
using engine::Routine;

namespace {

// Sets a flag when destroyed: shows that a cancelled routine's locals were destroyed.
struct Sentinel {
    explicit Sentinel(bool* destroyed) : _destroyed(destroyed) {}
    // A coroutine's locals are destroyed with its frame, so this runs whether the body finished or
    // was dropped at a wait.
    ~Sentinel() { *_destroyed = true; }
    bool* _destroyed;
};

class Stepper : public engine::Component {
  public:
    std::vector<std::string> steps;
    std::vector<std::uint64_t> frames;
    bool localsDestroyed = false;
    bool flag = false;

    // Both lists grow together, so entry i of one belongs to entry i of the other, and the
    // difference of two frame entries is the length of a wait in frames.
    void Mark(const std::string& s) {
        steps.push_back(s);
        frames.push_back(engine().time.frameCount);
    }

    Routine Waits(float seconds) {
        Mark("begin");
        co_await engine::WaitSeconds{seconds};
        Mark("end");
    }
    Routine Frames() {
        Mark("0");
        co_await engine::NextFrame{};
        Mark("1");
        co_await engine::NextFrame{};
        Mark("2");
    }
    Routine Until() {
        Mark("wait");
        co_await engine::WaitUntil{[this] { return flag; }};
        Mark("done");
    }
    Routine Throws() {
        Mark("begin");
        co_await engine::NextFrame{};
        // Thrown after a wait, so it leaves the routine while a frame is resuming it, not inside
        // the StartRoutine call of the test.
        throw std::runtime_error("boom");
    }
    Routine DestroysItself() {
        Sentinel sentinel(&localsDestroyed);
        co_await engine::NextFrame{};
        // Marked before the destruction, because the list of marks belongs to the component that
        // goes with the element.
        Mark("destroying");
        engine().DestroyImmediate(element());
        co_await engine::NextFrame{};  // the frame is still alive here; the scheduler frees it after
        Mark("never");
    }
    Routine CancelsItself() {
        Sentinel sentinel(&localsDestroyed);
        Mark("cancelling");
        // Called while this routine is running: the body carries on to its next wait and is
        // dropped there.
        StopAllRoutines();
        co_await engine::NextFrame{};
        Mark("never");
    }
    Routine Chain(int stage) {
        Mark("stage " + std::to_string(stage));
        co_await engine::WaitSeconds{0.1f};
        // The new routine runs its first step inside this call, so the next stage is marked in the
        // same frame in which this wait ended. Stage 2 starts no other.
        if (stage < 2) StartRoutine(Chain(stage + 1));
    }
};

class EngineRoutine : public ::testing::Test, protected qvtest::EngineFixture {
  protected:
    Stepper& Make() { return engine.CreateElement("owner").AddComponent<Stepper>(); }
};

TEST_F(EngineRoutine, FirstStepRunsAtOnceAndWaitsCountGameTime) {
    struct Case {
        float seconds;
        std::uint64_t framesLater;  // at exact 1/60 s frames
    };
    // The frames are the seconds times 60, as 0.15 x 60 = 9, but never fewer than one: a wait of
    // zero still gives up the current frame.
    const Case cases[] = {{0.0f, 1}, {1 / 60.0f, 1}, {0.15f, 9}, {0.5f, 30}, {2.0f, 120}};
    for (const Case& c : cases) {
        engine::Engine local(Options());
        engine::VirtualDriver driver(local);
        // Starts the wait at a game time other than zero, so a wait measured from the engine's
        // start would end too early.
        driver.Frames(3);
        auto& s = local.CreateElement("owner").AddComponent<Stepper>();
        s.StartRoutine(s.Waits(c.seconds));
        ASSERT_EQ(s.steps, (std::vector<std::string>{"begin"})) << c.seconds;
        // Stops one frame short of the end, which for a wait of one frame means running none; the
        // single frame after it must then end the wait.
        driver.Frames(static_cast<int>(c.framesLater) - 1);
        EXPECT_EQ(s.steps.size(), 1u) << c.seconds << " s ended early";
        driver.Frame();
        ASSERT_EQ(s.steps.size(), 2u) << c.seconds << " s did not end on time";
        EXPECT_EQ(s.frames[1] - s.frames[0], c.framesLater);
    }
}

TEST_F(EngineRoutine, NextFrameAndWaitUntilResumeInLaterFrames) {
    Stepper& s = Make();
    s.StartRoutine(s.Frames());
    s.StartRoutine(s.Until());
    // Two frames would finish the first routine; the extra ones show that the other stays waiting
    // while its flag is false.
    driver.Frames(4);
    EXPECT_EQ(s.steps, (std::vector<std::string>{"0", "wait", "1", "2"}));
    s.flag = true;
    driver.Frame();
    EXPECT_EQ(s.steps.back(), "done");
}

TEST_F(EngineRoutine, ARoutineStartingTheNextStepChains) {
    Stepper& s = Make();
    s.StartRoutine(s.Chain(0));
    // Sixty frames, where the three waits of 6 frames need 18, so a fourth stage would have had
    // time to show.
    driver.Advance(1.0);
    EXPECT_EQ(s.steps, (std::vector<std::string>{"stage 0", "stage 1", "stage 2"}));
    EXPECT_EQ(s.frames[1] - s.frames[0], 6u);
}

// Reports to the test through pointers, since the component itself is freed during the test.
class Watched : public engine::Component {
  public:
    Watched(bool* localsDestroyed, int* resumed) : _localsDestroyed(localsDestroyed), _resumed(resumed) {}
    // The pointers are parameters, which a coroutine copies into its own frame, so the body uses
    // no member of the component after the wait.
    Routine Wait(bool* localsDestroyed, int* resumed) {
        Sentinel sentinel(localsDestroyed);
        co_await engine::WaitSeconds{1.0f};
        ++*resumed;
    }
    void Start() override { StartRoutine(Wait(_localsDestroyed, _resumed)); }

  private:
    bool* _localsDestroyed;
    int* _resumed;
};

TEST_F(EngineRoutine, DestroyedOwnersRoutinesNeverRunAgain) {
    enum class How { Destroy, DestroyImmediate, DestroyParent };
    for (How how : {How::Destroy, How::DestroyImmediate, How::DestroyParent}) {
        engine::Engine local(Options());
        engine::VirtualDriver driver(local);
        Element& parent = local.CreateElement("parent");
        Element& owner = local.CreateElement("owner");
        owner.SetParent(&parent);
        bool localsDestroyed = false;
        int resumed = 0;
        owner.AddComponent<Watched>(&localsDestroyed, &resumed);
        // Lets Start run and leaves the routine in the middle of its wait: 10 frames are about
        // 0.17 s of 1 s.
        driver.Frames(10);
        ASSERT_FALSE(localsDestroyed);
        switch (how) {
            case How::Destroy:
                local.Destroy(owner);
                break;
            case How::DestroyImmediate:
                local.DestroyImmediate(owner);
                break;
            case How::DestroyParent:
                // Destroys only the parent by name; the child's routine must end with it.
                local.Destroy(parent);
                break;
        }
        EXPECT_TRUE(localsDestroyed) << "the routine's frame goes at once";
        driver.Advance(2.0);  // past the wait; a resume would touch freed memory under the sanitizer
        EXPECT_EQ(resumed, 0);
    }
}

TEST_F(EngineRoutine, DestroyImmediateFromInsideItsOwnRoutine) {
    Stepper& s = Make();
    const auto handle = s.element().handle();
    s.StartRoutine(s.DestroysItself());
    // The first frame resumes the routine, which destroys its owner; the others would reach the
    // last mark if it were still scheduled.
    driver.Frames(3);
    EXPECT_FALSE(handle);
    EXPECT_TRUE(engine.roots().empty());
}

TEST_F(EngineRoutine, ARoutineThatCancelsItselfEndsAtItsNextWait) {
    Stepper& s = Make();
    driver.Frame();
    s.StartRoutine(s.CancelsItself());
    // No frame has run since the start, so the cancelled routine was already cleaned up when
    // StartRoutine returned.
    EXPECT_TRUE(s.localsDestroyed);
    driver.Frames(3);
    EXPECT_EQ(s.steps, (std::vector<std::string>{"cancelling"}));
}

TEST_F(EngineRoutine, AnExceptionIsLoggedAndTheLoopCarriesOn) {
    Stepper& s = Make();
    s.StartRoutine(s.Throws());
    // Waits alongside the failing routine, so its last mark shows that the exception did not stop
    // the others from being resumed.
    s.StartRoutine(s.Frames());
    driver.Frames(3);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("boom"), std::string::npos);
    EXPECT_EQ(s.steps.back(), "2");
}

TEST_F(EngineRoutine, StopAllRoutinesCancelsOnlyThatOwner) {
    Stepper& a = Make();
    Stepper& b = Make();
    a.StartRoutine(a.Waits(0.5f));
    b.StartRoutine(b.Waits(0.5f));
    a.StopAllRoutines();
    // Twice the length of the waits, so the stopped routine would have ended by now had it
    // survived.
    driver.Advance(1.0);
    EXPECT_EQ(a.steps.size(), 1u);
    EXPECT_EQ(b.steps.size(), 2u);
}

}  // namespace
