/*
 * Checks the engine's element tree: sibling order, parents and world transforms, lookup by name,
 * handles, destruction, and the mapping between screen and world. Destroy marks an element and its
 * subtree at once but frees them at the end of the frame, while DestroyImmediate frees straight
 * away. Tests therefore take handles before an element goes and use those, not the references,
 * once it is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_fixture.hpp"

using engine::Element;
using engine::Vector2;

namespace {

// Lists the children in sibling order, which is also the order they are drawn in.
std::vector<std::string> ChildNames(const Element& parent) {
    std::vector<std::string> names;
    for (const auto& c : parent.children()) names.push_back(c->name());
    return names;
}

class EngineTree : public ::testing::Test, protected qvtest::EngineFixture {};

TEST_F(EngineTree, LaterChildrenDrawAndHitOverEarlierOnes) {
    struct Case {
        const char* raise;  // sibling moved last, or nullptr
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {nullptr, {"a", "b", "c"}},
        {"a", {"b", "c", "a"}},
        {"b", {"a", "c", "b"}},
        {"c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so every reorder starts from a, b, c. The fixture's member
        // called engine does not hide the namespace here, because a name before :: is looked up
        // among namespaces and types, not variables.
        engine::Engine local(Options());
        Element& root = local.CreateElement("root");
        for (const char* name : {"a", "b", "c"}) {
            Element& e = local.CreateElement(name);
            e.size = {50, 50};
            e.AddImage();
            e.SetParent(&root);
        }
        if (c.raise) root.Find(c.raise)->SetAsLastSibling();
        EXPECT_EQ(ChildNames(root), c.order) << (c.raise ? c.raise : "none");
        // All three overlap at the origin: the last drawn takes the tap.
        ASSERT_NE(local.HitTest({0, 0}), nullptr);
        EXPECT_EQ(local.HitTest({0, 0})->name(), c.order.back());
        EXPECT_EQ(root.Find(c.order.back())->SiblingIndex(), 2);
    }
}

TEST_F(EngineTree, SetParentKeepsLocalValuesAndWorldFollowsTheChain) {
    Element& parent = engine.CreateElement("parent");
    parent.localPosition = {100, -50};
    parent.localScale = {2, 0.5f};
    Element& child = engine.CreateElement("child");
    child.localPosition = {10, 20};
    child.localScale = {3, 3};
    child.size = {40, 40};

    child.SetParent(&parent);
    EXPECT_EQ(child.localPosition, (Vector2{10, 20}));
    EXPECT_EQ(child.localScale, (Vector2{3, 3}));
    EXPECT_EQ(child.parent(), &parent);
    // The child's offset is scaled by the parent before it is added: 100 + 2 * 10 = 120 and -50 +
    // 0.5 * 20 = -40.
    EXPECT_EQ(child.WorldPosition(), (Vector2{120, -40}));
    EXPECT_EQ(child.WorldScale(), (Vector2{6, 1.5f}));
    // The size 40 by 40 times the world scale (6, 1.5) is 240 by 60. Centred on (120, -40), that
    // puts the lowest corner at (0, -70).
    EXPECT_EQ(child.WorldRect(), (engine::Rect{0, -70, 240, 60}));
    // A child leaves the list of roots when it gets a parent, and comes back to it below when the
    // parent is taken away.
    EXPECT_EQ(engine.roots().size(), 1u);

    child.SetParent(nullptr);
    EXPECT_EQ(child.localPosition, (Vector2{10, 20}));
    EXPECT_EQ(child.WorldPosition(), (Vector2{10, 20}));
    EXPECT_EQ(engine.roots().size(), 2u);
    EXPECT_TRUE(parent.children().empty());
}

TEST_F(EngineTree, SetParentRefusesACycle) {
    Element& a = engine.CreateElement("a");
    Element& b = engine.CreateElement("b");
    b.SetParent(&a);
    // The refused call changes nothing: a stays a root, b stays its child, and one error is
    // logged.
    a.SetParent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
    EXPECT_EQ(log.errors.size(), 1u);
}

TEST_F(EngineTree, FindSearchesRootsFirstThenDepthFirst) {
    Element& first = engine.CreateElement("first");
    Element& deep = engine.CreateElement("target");
    Element& mid = engine.CreateElement("mid");
    mid.SetParent(&first);
    deep.SetParent(&mid);
    // Made last, yet found first: the roots' own names are compared before the search goes down
    // into "first", where the other "target" lies.
    Element& root = engine.CreateElement("target");
    EXPECT_EQ(engine.Find("target"), &root);
    EXPECT_EQ(first.Find("target"), &deep);
    EXPECT_EQ(engine.Find("missing"), nullptr);
    engine.Destroy(root);
    EXPECT_EQ(engine.Find("target"), &deep);  // marked destroyed at once, so no longer found
}

// The index behind FindAll follows every way a name comes and goes, and the change count moves with
// each change to the tree's shape, so a reader that looks only when it moved misses nothing.
TEST_F(EngineTree, FindAllAndTheChangeCountFollowNamesAsTheyComeAndGo) {
    auto named = [&](const std::string& name) { return engine.FindAll(name).size(); };
    std::uint64_t seen = engine.treeChanges();
    // Compares the count with the last one seen and then moves the mark, so each call answers for
    // what happened since the call before. Leaving one out would let an earlier change count for a
    // later step.
    auto moved = [&] {
        const bool changed = engine.treeChanges() != seen;
        seen = engine.treeChanges();
        return changed;
    };
    Element& a = engine.CreateElement("popup");
    Element& b = engine.CreateElement();
    EXPECT_TRUE(moved());
    EXPECT_EQ(named("popup"), 1u);
    b.SetName("popup");
    EXPECT_TRUE(moved());
    EXPECT_EQ(named("popup"), 2u);
    // A rename must also take the element out from under its old name.
    EXPECT_EQ(named("New Element"), 0u);
    b.SetParent(&a);
    EXPECT_TRUE(moved());
    a.SetActive(false);
    EXPECT_TRUE(moved());
    EXPECT_EQ(named("popup"), 2u);  // hidden, still there
    // The element is hidden already, so asking again is no change.
    a.SetActive(false);
    a.localPosition = {3, 4};
    EXPECT_FALSE(moved());  // nothing the tree's shape shows
    engine.Destroy(b);
    EXPECT_TRUE(moved());
    EXPECT_EQ(named("popup"), 1u);  // on its way out already
    // The end of the frame frees b, so the next element made may land in its slot while the index
    // is in use.
    driver.Frame();
    Element& c = engine.CreateElement("popup");  // may take the freed slot
    EXPECT_EQ(named("popup"), 2u);
    // No frame is needed here: a leaves the index at once and c alone remains.
    engine.DestroyImmediate(a);
    EXPECT_EQ(engine.FindAll("popup"), std::vector<Element*>{&c});
    c.SetName("other");
    EXPECT_EQ(named("popup"), 0u);
    EXPECT_EQ(named("other"), 1u);
}

TEST_F(EngineTree, StaleHandleToAReusedSlotReadsNull) {
    Element& old = engine.CreateElement("old");
    const engine::ElementHandle stale = old.handle();
    EXPECT_EQ(stale.Get(), &old);
    // From here on the reference old must not be used; the handle is what can still be asked.
    engine.DestroyImmediate(old);
    EXPECT_FALSE(stale);

    Element& fresh = engine.CreateElement("fresh");  // takes the freed slot
    EXPECT_EQ(fresh.handle().Get(), &fresh);
    EXPECT_FALSE(stale);
    // Handles to the same slot differ when the elements they were made for differ, so the old one
    // cannot pass for the new.
    EXPECT_NE(stale, fresh.handle());
}

TEST_F(EngineTree, DestroyIsDeferredToTheEndOfTheFrameAndTakesTheSubtree) {
    Element& parent = engine.CreateElement("parent");
    Element& child = engine.CreateElement("child");
    child.SetParent(&parent);
    // Taken now, since both references are dead after the frame below.
    const auto parentHandle = parent.handle(), childHandle = child.handle();

    engine.Destroy(parent);
    // Still there until the frame ends, although parent and child are already marked as destroyed.
    EXPECT_TRUE(parentHandle);
    EXPECT_TRUE(child.IsDestroyed());
    driver.Frame();
    EXPECT_FALSE(parentHandle);
    EXPECT_FALSE(childHandle);
    EXPECT_TRUE(engine.roots().empty());
}

TEST_F(EngineTree, ScreenAndWorldCoordinatesMapBothWays) {
    engine.screen.width = 1080;
    engine.screen.height = 2400;
    engine.camera.orthographicSize = 568;
    // The camera's half height of 568 makes 1136 units over 2400 pixels, about 2.113 pixels per
    // unit, so half the width, 540 pixels, is about 255.6 units.
    const float ppu = 2400 / 1136.0f;
    struct Case {
        Vector2 pixel;
        Vector2 world;
    };
    // Pixels count down from the top left and the world counts up from the centre, so pixel (0, 0)
    // has a negative x and a positive y in the world.
    const Case cases[] = {
        {{540, 1200}, {0, 0}},
        {{0, 0}, {-540 / ppu, 568}},
        {{1080, 2400}, {540 / ppu, -568}},
    };
    for (const Case& c : cases) {
        const Vector2 w = engine.ScreenToWorld(c.pixel);
        EXPECT_NEAR(w.x, c.world.x, 1e-3);
        EXPECT_NEAR(w.y, c.world.y, 1e-3);
        const Vector2 p = engine.WorldToScreen(w);
        EXPECT_NEAR(p.x, c.pixel.x, 1e-3);
        EXPECT_NEAR(p.y, c.pixel.y, 1e-3);
    }
}

}  // namespace
