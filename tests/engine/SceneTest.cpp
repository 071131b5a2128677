// Templates and their copies, objects kept across scene loads, finding
// objects, and placement through parents.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "tests/common/EngineFakes.h"

namespace {

using enginefakes::HookLog;
using enginefakes::Spy;
using engine::SceneObject;
using engine::Vector3;
namespace hooks = enginefakes;

constexpr float kFrame = 1.0f / 60.0f;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class EngineTemplates : public ::testing::Test {
protected:
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng;
    SceneObject* tmpl = nullptr;
    SceneObject* tmplChild = nullptr;

    void SetUp() override {
        engine::Scene& s = eng.GetScene();
        tmpl = s.CreateTemplate("Tile");
        tmpl->SetTag("Tile");
        tmpl->GetTransform().SetLocalPosition({1, 2, 3});
        tmpl->AddComponent<Spy>("T", &log, hooks::kAll & ~hooks::kFixedUpdate);
        tmplChild = s.CreateObject("Top", tmpl);
        tmplChild->AddComponent<Spy>("TC", &log, hooks::kLifecycle);
    }
    HookLog Take() { return std::exchange(log, {}); }
};

TEST_F(EngineTemplates, TemplatesNeverGetHooksWhileTheirCopiesDo) {
    EXPECT_TRUE(tmpl->IsTemplate());
    EXPECT_TRUE(tmplChild->IsTemplate()) << "objects made under a template belong to it";
    EXPECT_FALSE(tmpl->ActiveInHierarchy());
    EXPECT_TRUE(eng.GetScene().Roots().empty()) << "templates stand outside the live tree";

    // Switching a template or its components runs nothing either.
    tmpl->SetActive(false);
    tmpl->SetActive(true);
    tmpl->GetComponent<Spy>()->SetEnabled(false);
    tmpl->GetComponent<Spy>()->SetEnabled(true);
    eng.Step(kFrame);
    EXPECT_TRUE(log.empty());

    SceneObject* copy = eng.GetScene().Instantiate(*tmpl, nullptr, false);
    // The copy's hooks ran before Instantiate returned, parent first.
    EXPECT_EQ(Take(), (HookLog{"T.OnCreate", "T.OnShow", "TC.OnCreate", "TC.OnShow"}));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsTemplate());
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(copy->Name(), "Tile");
    EXPECT_EQ(copy->Tag(), "Tile");
    ASSERT_EQ(copy->Children().size(), 1u);
    EXPECT_EQ(copy->Child(0)->Name(), "Top");
    EXPECT_NE(copy->GetComponent<Spy>(), tmpl->GetComponent<Spy>());

    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"T.OnStart", "T.OnUpdate", "T.OnLateUpdate"}));

    // Destroying the copy leaves the template as it was.
    eng.GetScene().Destroy(copy);
    eng.Step(kFrame);
    Take();
    eng.GetScene().Instantiate(*tmpl, nullptr, false);
    EXPECT_EQ(Take(), (HookLog{"T.OnCreate", "T.OnShow", "TC.OnCreate", "TC.OnShow"}));
}

TEST_F(EngineTemplates, CopyOfAHiddenTemplateWaitsUntilShown) {
    tmpl->SetActive(false);
    SceneObject* copy = eng.GetScene().Instantiate(*tmpl, nullptr, false);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(copy->ActiveSelf());
    copy->SetActive(true);
    EXPECT_EQ(Take(), (HookLog{"T.OnCreate", "T.OnShow", "TC.OnCreate", "TC.OnShow"}));
}

TEST_F(EngineTemplates, CopyUnderAHiddenParentWaitsForTheParent) {
    SceneObject* parent = eng.GetScene().CreateObject("Parent");
    parent->SetActive(false);
    SceneObject* copy = eng.GetScene().Instantiate(*tmpl, parent, false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(copy->Parent(), parent);
    parent->SetActive(true);
    EXPECT_EQ(Take(), (HookLog{"T.OnCreate", "T.OnShow", "TC.OnCreate", "TC.OnShow"}));
}

TEST_F(EngineTemplates, CopyKeepsLocalPlacementOrWorldPositionAsAsked) {
    SceneObject* parent = eng.GetScene().CreateObject("Row");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});

    // Without keepWorld the template's local position now counts from the parent.
    SceneObject* local = eng.GetScene().Instantiate(*tmpl, parent, false);
    EXPECT_EQ(local->GetTransform().LocalPosition(), (Vector3{1, 2, 3}));
    ExpectNear(local->GetTransform().Position(), {12, 4, 6});

    // With it the copy stays where the original is in the world.
    SceneObject* world = eng.GetScene().Instantiate(*tmpl, parent, true);
    ExpectNear(world->GetTransform().Position(), {1, 2, 3});
    ExpectNear(world->GetTransform().LocalPosition(), {-4.5f, 1, 1.5f});

    // A live original under a moved parent, copied to the root.
    SceneObject* child = eng.GetScene().CreateObject("Child", parent);
    child->GetTransform().SetLocalPosition({1, 0, 0});
    ExpectNear(child->GetTransform().Position(), {12, 0, 0});
    SceneObject* rootKeep = eng.GetScene().Instantiate(*child, nullptr, true);
    SceneObject* rootLocal = eng.GetScene().Instantiate(*child, nullptr, false);
    ExpectNear(rootKeep->GetTransform().Position(), {12, 0, 0});
    ExpectNear(rootLocal->GetTransform().Position(), {1, 0, 0});
    EXPECT_EQ(eng.GetScene().Roots().back(), rootLocal);
}

TEST_F(EngineTemplates, CopyOfALiveObjectIsMadeFreshFromItsFields) {
    SceneObject* original = eng.GetScene().Instantiate(*tmpl, nullptr, false);
    Spy* spy = original->GetComponent<Spy>();
    eng.Step(kFrame);
    Take();
    spy->SetEnabled(false);
    Take();

    // The copy takes the switched-off state but none of the hooks already run.
    SceneObject* copy = eng.GetScene().Instantiate(*original, nullptr, false);
    EXPECT_EQ(Take(), (HookLog{"T.OnCreate", "TC.OnCreate", "TC.OnShow"}));
    EXPECT_FALSE(copy->GetComponent<Spy>()->Enabled());
    EXPECT_EQ(copy->GetComponent<Spy>()->updates, 1) << "fields are copied as they are";
}

TEST(EngineFind, FindWithTagReturnsTheFirstInCreationOrderShownOrHiddenNeverATemplate) {
    engine::Engine eng;
    engine::Scene& s = eng.GetScene();
    SceneObject* tmpl = s.CreateTemplate("Player");
    tmpl->SetTag("Player");
    EXPECT_EQ(s.FindWithTag("Player"), nullptr);

    SceneObject* a = s.CreateObject("A");
    SceneObject* b = s.CreateObject("B", a);
    SceneObject* c = s.CreateObject("C");
    b->SetTag("Player");
    c->SetTag("Player");
    a->SetActive(false);
    EXPECT_EQ(s.FindWithTag("Player"), b) << "hidden objects count";
    EXPECT_EQ(s.FindWithTag("Camera"), nullptr);
    EXPECT_EQ(s.FindByName("C"), c);

    s.Destroy(b);
    EXPECT_EQ(s.FindWithTag("Player"), b) << "destroyed objects stay until the end of the frame";
    eng.Step(kFrame);
    EXPECT_EQ(s.FindWithTag("Player"), c);

    s.Destroy(c);
    eng.Step(kFrame);
    SceneObject* copy = s.Instantiate(*tmpl, nullptr, false);
    EXPECT_EQ(s.FindWithTag("Player"), copy);
}

TEST(EnginePersistence, LoadingASceneKeepsPersistentRootsAndClearsEverythingElse) {
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng;
    SceneObject* kept = nullptr;
    SceneObject* keptChild = nullptr;
    eng.RegisterScene("menu", [&](engine::Scene& s) {
        kept = s.CreateObject("Music");
        kept->SetPersistent(true);
        kept->AddComponent<Spy>("K", &log, hooks::kLifecycle);
        keptChild = s.CreateObject("Track", kept);
        keptChild->AddComponent<Spy>("KC", &log, hooks::kLifecycle);
        SceneObject* plain = s.CreateObject("Panel");
        plain->AddComponent<Spy>("P", &log, hooks::kLifecycle);
        SceneObject* marked = s.CreateObject("Marked", plain);
        marked->SetPersistent(true);  // only roots count
        marked->AddComponent<Spy>("M", &log, hooks::kLifecycle);
        s.CreateTemplate("Tile");
    });
    eng.RegisterScene("game", [&](engine::Scene& s) {
        s.CreateObject("Board")->AddComponent<Spy>("G", &log, hooks::kLifecycle);
    });
    eng.LoadScene("menu");
    EXPECT_EQ(log, (HookLog{"K.OnCreate", "K.OnShow", "KC.OnCreate", "KC.OnShow", "P.OnCreate", "P.OnShow",
                            "M.OnCreate", "M.OnShow"}));
    EXPECT_TRUE(keptChild->IsPersistent());
    EXPECT_EQ(eng.GetScene().ObjectCount(), 5u);
    log.clear();

    eng.LoadScene("game");
    EXPECT_EQ(log, (HookLog{"M.OnHide", "P.OnHide", "M.OnDestroy", "P.OnDestroy", "G.OnCreate", "G.OnShow"}));
    EXPECT_EQ(eng.CurrentSceneName(), "game");
    EXPECT_EQ(eng.GetScene().FindByName("Music"), kept);
    EXPECT_EQ(eng.GetScene().FindByName("Track"), keptChild);
    EXPECT_EQ(eng.GetScene().FindByName("Panel"), nullptr);
    EXPECT_EQ(eng.GetScene().FindByName("Marked"), nullptr);
    EXPECT_EQ(eng.GetScene().ObjectCount(), 3u) << "the template went with its scene";
    ASSERT_EQ(eng.GetScene().Roots().size(), 2u);
    EXPECT_EQ(eng.GetScene().Roots()[0], kept);

    // Kept objects go on living through the load.
    Spy* k = kept->GetComponent<Spy>();
    const int before = k->updates;
    eng.Step(kFrame);
    EXPECT_EQ(k->updates, before + 1);
}

TEST(EngineSceneText, DescribeListsTheLiveTreeAndFoldsRunsOfIdenticalSiblings) {
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng;
    engine::Scene& s = eng.GetScene();
    s.CreateTemplate("Tile")->AddComponent<Spy>("T", &log, 0u);
    SceneObject* course = s.CreateObject("Course");
    course->SetTag("Course");
    course->AddComponent<Spy>("C", &log, 0u);
    for (int i = 0; i < 3; ++i) {
        SceneObject* tile = s.CreateObject("Tile", course);
        tile->SetActive(false);
        s.CreateObject("Sign", tile);
    }
    s.CreateObject("Odd", course);
    EXPECT_EQ(s.Describe(),
              "Course [Course]: Spy\n"
              "  Tile (hidden)  x3\n"
              "    Sign\n"
              "  Odd\n");
}

// ---- Placement ----

TEST(EngineTransform, WorldPositionGoesThroughTheParents) {
    engine::Engine eng;
    engine::Scene& s = eng.GetScene();
    SceneObject* parent = s.CreateObject("Parent");
    parent->GetTransform().SetLocalPosition({0, 0, 5});
    parent->GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});
    SceneObject* child = s.CreateObject("Child", parent);
    child->GetTransform().SetLocalPosition({0, 0, 1});
    // A quarter turn round y takes +z to +x; scale 2 doubles it.
    ExpectNear(child->GetTransform().Position(), {2, 0, 5});

    child->GetTransform().SetPosition({4, 2, 5});
    ExpectNear(child->GetTransform().Position(), {4, 2, 5});
    ExpectNear(child->GetTransform().LocalPosition(), {0, 1, 2});

    // Re-parenting: keepWorld keeps the world position, otherwise the local one.
    child->SetParent(nullptr, true);
    ExpectNear(child->GetTransform().Position(), {4, 2, 5});
    EXPECT_EQ(s.Roots().back(), child);
    child->SetParent(parent, false);
    ExpectNear(child->GetTransform().LocalPosition(), {4, 2, 5});
    EXPECT_EQ(parent->Children().back(), child);
}

// Under parents that only move, world positions are sums worked out apart
// from the matrices; they must be the very floats the whole product gives,
// and a turn or a scale anywhere above takes the product again.
struct PlacementCase {
    const char* name;
    Vector3 grandparent, parent, child;
    Vector3 grandparentTurn{};  // degrees
    Vector3 parentScale{1, 1, 1};
};

class EngineTransformPaths : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(EngineTransformPaths, GiveTheFloatsOfTheWholeProduct) {
    const PlacementCase& c = GetParam();
    engine::Engine eng;
    engine::Scene& s = eng.GetScene();
    SceneObject* grandparent = s.CreateObject("Grandparent");
    grandparent->GetTransform().SetLocalPosition(c.grandparent);
    grandparent->GetTransform().SetLocalEulerAngles(c.grandparentTurn);
    SceneObject* parent = s.CreateObject("Parent", grandparent);
    parent->GetTransform().SetLocalPosition(c.parent);
    parent->GetTransform().SetLocalScale(c.parentScale);
    SceneObject* child = s.CreateObject("Child", parent);
    child->GetTransform().SetLocalPosition(c.child);

    const engine::Matrix4 above = parent->GetTransform().LocalToWorld();
    EXPECT_EQ(child->GetTransform().Position(), above.MultiplyPoint(c.child)) << c.name;
    EXPECT_EQ(parent->GetTransform().Position(), grandparent->GetTransform().LocalToWorld().MultiplyPoint(c.parent))
        << c.name;
    const Vector3 world{0.3f, -7.25f, 1234.5f};
    child->GetTransform().SetPosition(world);
    EXPECT_EQ(child->GetTransform().LocalPosition(), above.InverseAffine().MultiplyPoint(world)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Chains, EngineTransformPaths,
    ::testing::Values(PlacementCase{"moved", {0.1f, 0.2f, 0.3f}, {1e7f, -3.3f, 0.7f}, {-0.1f, 1.0f / 3.0f, 2.5e-8f}},
                      PlacementCase{"far along the course", {0, 0, 4096.7f}, {-0.55f, 0, 0.1f}, {0, 0.02f, -0.3f}},
                      PlacementCase{"a turn of minus zero is none", {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-0.0f, 0, -0.0f}},
                      PlacementCase{"turned above", {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 30, 0}},
                      PlacementCase{"scaled parent", {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {}, {2, 1, 1}}),
    [](const auto& param) {
        std::string name = param.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(EngineFrameCode, IsKeptTogetherWhereTheBuildCanMarkIt) {
    // The step's code (this program links it) lies in one section, or the
    // build marks nothing and the step asks for nothing.
    if (ENGINE_HAS_FRAME_CODE) {
        EXPECT_GT(engine::FrameCodeBytes(), 1024u);
    } else {
        EXPECT_EQ(engine::FrameCodeBytes(), 0u);
    }
    engine::PrefetchFrameCode();
}

TEST(EngineTransform, TranslateSelfMovesAlongTheObjectsOwnAxesUnscaled) {
    engine::Engine eng;
    SceneObject* o = eng.GetScene().CreateObject("O");
    o->GetTransform().SetLocalEulerAngles({0, 90, 0});
    o->GetTransform().SetLocalScale({3, 3, 3});
    o->GetTransform().TranslateSelf({0, 0, 1});
    ExpectNear(o->GetTransform().LocalPosition(), {1, 0, 0});
}

TEST(EngineTransform, ReparentingUnderAHiddenParentHidesAndBackShows) {
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng;
    SceneObject* hidden = eng.GetScene().CreateObject("Hidden");
    hidden->SetActive(false);
    SceneObject* o = eng.GetScene().CreateObject("O");
    o->AddComponent<Spy>("O", &log, hooks::kShow | hooks::kHide);
    log.clear();
    o->SetParent(hidden, false);
    EXPECT_EQ(log, HookLog{"O.OnHide"});
    EXPECT_EQ(eng.GetScene().Roots(), std::vector<SceneObject*>{hidden});
    o->SetParent(nullptr, false);
    EXPECT_EQ(log, (HookLog{"O.OnHide", "O.OnShow"}));
}

}  // namespace

// A load in steps swaps the scene once its resources are in and, when the
// caller holds it (a splash kept up for the eye), once game time has come to
// the hold; one not held swaps as soon as it is loaded.
TEST(EngineSceneLoad, AHeldLoadSwapsAtTheHoldAndNotBefore) {
    for (const double hold : {0.0, 0.5}) {
        SCOPED_TRACE(hold);
        engine::Engine eng;
        eng.RegisterScene("splash", [](engine::Scene& s) { s.CreateObject("Logo"); });
        eng.RegisterScene("game", [](engine::Scene& s) { s.CreateObject("Board"); });
        eng.LoadScene("splash");
        const auto load = eng.LoadSceneAsync("game", hold);
        int frames = 0;
        while (!load->IsDone() && frames < 1000) {
            eng.Step(kFrame);
            ++frames;
        }
        ASSERT_TRUE(load->IsDone());
        EXPECT_EQ(eng.CurrentSceneName(), "game");
        // Nothing to read: unheld, the first frame swaps; held, the frame
        // that reaches the hold does.
        const int expected = hold > 0.0 ? static_cast<int>(std::ceil(hold / kFrame - 1e-4)) : 1;
        EXPECT_NEAR(frames, expected, 1) << "swapped after " << frames << " frames";
        EXPECT_GE(eng.GetTime().Now() + 1e-4, static_cast<float>(hold));
    }
}

// A scene prepared ahead (built while the window opens) is the scene the
// load of its name takes: its hooks wait until the load, the splash runs
// meanwhile, and the load reads none of the files the scene lists. Another
// scene's load drops it; a splash keeping an object across the load has the
// scene built anew, as a load without one would.
TEST(EngineSceneLoad, APreparedSceneIsTakenByItsLoadWithItsHooksWaitingUntilThen) {
    struct Case {
        const char* name;
        bool keepAcross;     // the splash keeps an object across loads
        const char* loaded;  // the scene loaded after the preparation
        int builds;          // the game's builder runs in all
        std::size_t read;    // files read by the load before it swaps
    };
    const Case cases[] = {
        {"taken", false, "game", 1, 0},
        {"kept object", true, "game", 2, 0},
        {"other scene", false, "other", 1, 0},
    };
    enginefakes::TempFolder tmp;
    ASSERT_TRUE(tmp.Valid());
    std::filesystem::create_directories(tmp / "Stage");
    std::ofstream(tmp / "Stage/P1.csv") << "1,2,3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookLog log;  // before the engine: its teardown still logs
        engine::Engine eng;
        eng.GetResources().AddRoot(tmp.Path());
        int builds = 0;
        eng.RegisterScene("splash", [&](engine::Scene& s) { s.CreateObject("Logo")->SetPersistent(c.keepAcross); });
        eng.RegisterScene(
            "game",
            [&](engine::Scene& s) {
                ++builds;
                s.CreateObject("Board")->AddComponent<Spy>("Board", &log, hooks::kCreate | hooks::kStart);
            },
            {"Stage/P1.csv"});
        eng.RegisterScene("other", [](engine::Scene& s) { s.CreateObject("Other"); });
        eng.LoadScene("splash");
        eng.PrepareScene("game");
        EXPECT_EQ(builds, 1);
        EXPECT_TRUE(eng.HasPreparedScene("game"));
        eng.Step(kFrame);
        EXPECT_TRUE(log.empty()) << "hooks of a prepared scene ran before its load";
        EXPECT_NE(eng.GetScene().FindByName("Logo"), nullptr);
        EXPECT_EQ(eng.GetScene().FindByName("Board"), nullptr);
        if (std::string(c.loaded) == "other") {
            eng.LoadScene("other");
            EXPECT_FALSE(eng.HasPreparedScene("game"));
            EXPECT_NE(eng.GetScene().FindByName("Other"), nullptr);
            EXPECT_EQ(builds, c.builds);
            continue;
        }
        // Held for a few frames, as a splash is: what the load read shows meanwhile.
        const auto load = eng.LoadSceneAsync("game", eng.GetTime().Now() + 3 * kFrame);
        eng.Step(kFrame);
        EXPECT_FALSE(load->IsDone());
        EXPECT_EQ(eng.GetResources().CacheSize(), c.read);
        for (int frames = 0; !load->IsDone() && frames < 10; ++frames) eng.Step(kFrame);
        ASSERT_TRUE(load->IsDone());
        EXPECT_EQ(builds, c.builds);
        EXPECT_NE(eng.GetScene().FindByName("Board"), nullptr);
        EXPECT_EQ(eng.GetScene().FindByName("Logo") != nullptr, c.keepAcross);
        EXPECT_EQ(log, (HookLog{"Board.OnCreate"}));
        eng.Step(kFrame);
        EXPECT_EQ(log, (HookLog{"Board.OnCreate", "Board.OnStart"}));
        EXPECT_FALSE(eng.HasPreparedScene("game"));
    }
}
