// Hook order of components: creation, showing, hiding, the first frame and
// the per-frame walk.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/GameServices.h"
#include "engine/Widgets.h"
#include "tests/common/EngineFakes.h"

namespace {

using enginefakes::HookLog;
using enginefakes::Spy;
using engine::SceneObject;
namespace hooks = enginefakes;

// Shorter than the 0.02 s fixed step, so some frames of this length run a fixed step and others
// run none. Tests that step by it and compare whole logs leave kFixedUpdate out of their masks, or
// the expected lists would depend on the frame number.
constexpr float kFrame = 1.0f / 60.0f;

// Builds scenes through the engine, the way the game does.
class EngineLifecycle : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so the log outlives the engine and
    // the Spies' pointers to it stay good during teardown.
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng{enginefakes::OnScreen()};

    // Outside a frame LoadScene builds and activates the scene before it returns, so a test can
    // read the log straight after Load, without a Step.
    void Load(std::function<void(engine::Scene&)> build) {
        eng.RegisterScene("test", std::move(build));
        eng.LoadScene("test");
    }
    // The mask decides what is logged, not what runs: a Spy's callbacks and counters work for
    // hooks left out of it. The default logs create, show, hide and destroy, which keeps per-frame
    // hooks out of tests that are not about them.
    Spy* AddSpy(SceneObject* o, const std::string& label, unsigned which = hooks::kLifecycle) {
        return o->AddComponent<Spy>(label, &log, which);
    }
    // Hands over what was logged so far and leaves the same vector empty, so the next expectation
    // sees new hooks only and the Spies' pointers to it still hold.
    HookLog Take() { return std::exchange(log, {}); }
};

// A (A1, A2)
// |- B (B1)
// |  `- C (C1)
// `- E (E1)
// D (D1)
struct Tree {
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    SceneObject* c = nullptr;
    SceneObject* e = nullptr;
    SceneObject* d = nullptr;
};

// The walk is depth first: a parent, then each child with its whole subtree, in the order they
// were created. Within an object a component gets both OnCreate and OnShow before the next
// component gets either.
TEST_F(EngineLifecycle, BuiltSceneActivatesParentFirstWithCreateThenShowPerComponent) {
    Tree t;
    bool quietWhileBuilding = false;
    Load([&](engine::Scene& s) {
        t.a = s.CreateObject("A");
        AddSpy(t.a, "A1");
        AddSpy(t.a, "A2");
        t.b = s.CreateObject("B", t.a);
        AddSpy(t.b, "B1");
        t.c = s.CreateObject("C", t.b);
        AddSpy(t.c, "C1");
        t.e = s.CreateObject("E", t.a);
        AddSpy(t.e, "E1");
        t.d = s.CreateObject("D");
        AddSpy(t.d, "D1");
        // Sampled as the last act of the build function, when the whole tree exists. It proves
        // that hooks are held back until the build has returned, so an OnCreate can find objects
        // built after its own.
        quietWhileBuilding = log.empty();
    });
    EXPECT_TRUE(quietWhileBuilding);
    EXPECT_EQ(Take(), (HookLog{"A1.OnCreate", "A1.OnShow", "A2.OnCreate", "A2.OnShow", "B1.OnCreate", "B1.OnShow",
                               "C1.OnCreate", "C1.OnShow", "E1.OnCreate", "E1.OnShow", "D1.OnCreate", "D1.OnShow"}));

    // Hiding walks the subtree children first, last child first, and each
    // object's components last to first.
    t.a->SetActive(false);
    // The exact reverse of the order in which the same subtree was shown. D is a root of its own,
    // so D1 is not touched.
    EXPECT_EQ(Take(), (HookLog{"E1.OnHide", "C1.OnHide", "B1.OnHide", "A2.OnHide", "A1.OnHide"}));
    EXPECT_FALSE(t.c->ActiveInHierarchy());
    // Hiding an ancestor leaves C's own flag set. That flag is what brings C back when A is shown
    // again.
    EXPECT_TRUE(t.c->ActiveSelf());

    // Showing again: OnShow only, parent first.
    t.a->SetActive(true);
    EXPECT_EQ(Take(), (HookLog{"A1.OnShow", "A2.OnShow", "B1.OnShow", "C1.OnShow", "E1.OnShow"}));

    // Hiding an object that is already hidden in the hierarchy runs nothing.
    t.a->SetActive(false);
    Take();
    // Clears B's own flag while A already hides it. B1 and C1 had their OnHide with A, so a second
    // one here would break the pairing of show and hide; the flag takes effect below, where
    // showing A skips B and its child C.
    t.b->SetActive(false);
    EXPECT_TRUE(log.empty());
    t.a->SetActive(true);
    EXPECT_EQ(Take(), (HookLog{"A1.OnShow", "A2.OnShow", "E1.OnShow"}));
}

// Covers both orders of hiding while building: H is hidden before its component is added, SC
// after. Neither gets a hook, because nothing runs until the build is done.
TEST_F(EngineLifecycle, ObjectsCreatedHiddenGetNoHooksUntilFirstShown) {
    SceneObject* hidden = nullptr;
    SceneObject* hiddenChild = nullptr;
    SceneObject* shown = nullptr;
    Load([&](engine::Scene& s) {
        hidden = s.CreateObject("H");
        hidden->SetActive(false);
        AddSpy(hidden, "H1");
        AddSpy(s.CreateObject("K", hidden), "K1");
        shown = s.CreateObject("S");
        AddSpy(shown, "S1");
        hiddenChild = s.CreateObject("SC", shown);
        AddSpy(hiddenChild, "SC1");
        hiddenChild->SetActive(false);
    });
    EXPECT_EQ(Take(), (HookLog{"S1.OnCreate", "S1.OnShow"}));

    // Hiding the parent of a child that never showed: nothing for the child.
    shown->SetActive(false);
    // SC1 has had no OnCreate or OnShow yet, so it is owed no OnHide either.
    EXPECT_EQ(Take(), (HookLog{"S1.OnHide"}));
    shown->SetActive(true);
    Take();

    hidden->SetActive(true);
    // The first showing runs the creation that was put off, for the whole subtree. K was not
    // hidden itself, it only waited for its parent.
    EXPECT_EQ(Take(), (HookLog{"H1.OnCreate", "H1.OnShow", "K1.OnCreate", "K1.OnShow"}));
    hiddenChild->SetActive(true);
    EXPECT_EQ(Take(), (HookLog{"SC1.OnCreate", "SC1.OnShow"}));

    // At run time: components added to a hidden object wait as well.
    SceneObject* late = eng.GetScene().CreateObject("L");
    // Must come before AddSpy: outside a build, a component added to a shown object gets its
    // OnCreate and OnShow at once.
    late->SetActive(false);
    AddSpy(late, "L1");
    AddSpy(eng.GetScene().CreateObject("LC", late), "LC1");
    // A frame passing does not create waiting components; only showing their object does.
    eng.Step(kFrame);
    EXPECT_TRUE(log.empty());
    late->SetActive(true);
    EXPECT_EQ(Take(), (HookLog{"L1.OnCreate", "L1.OnShow", "LC1.OnCreate", "LC1.OnShow"}));
}

// There is no Load and no Step here. With no build going on there is nothing to wait for, so both
// hooks have run by the time AddComponent returns.
TEST_F(EngineLifecycle, ComponentAddedToAShownObjectAtRunTimeIsCreatedAndShownAtOnce) {
    SceneObject* o = eng.GetScene().CreateObject("O");
    AddSpy(o, "O1");
    EXPECT_EQ(Take(), (HookLog{"O1.OnCreate", "O1.OnShow"}));
}

TEST_F(EngineLifecycle, StartRunsOnceBeforeTheFirstUpdateAndAllStartsPrecedeTheFrameUpdates) {
    Load([&](engine::Scene& s) {
        AddSpy(s.CreateObject("A"), "A", hooks::kStart | hooks::kUpdate | hooks::kLateUpdate);
        AddSpy(s.CreateObject("B"), "B", hooks::kStart | hooks::kUpdate | hooks::kLateUpdate);
    });
    EXPECT_TRUE(log.empty()) << "OnStart waits for the first frame";
    eng.Step(kFrame);
    // Each stage goes through all components before the next stage begins. B.OnStart therefore
    // comes before A.OnUpdate, and an update may rely on what any component starting in that frame
    // set up in OnStart.
    EXPECT_EQ(Take(), (HookLog{"A.OnStart", "B.OnStart", "A.OnUpdate", "B.OnUpdate", "A.OnLateUpdate", "B.OnLateUpdate"}));
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "B.OnUpdate", "A.OnLateUpdate", "B.OnLateUpdate"}));
}

// A services client that writes down each poll, and may say it waits for nothing.
class PolledServices final : public engine::GameServicesClient {
public:
    explicit PolledServices(HookLog* log) : m_log(log) {}
    void Initialize(const Configuration&) override {}
    void Activate() override {}
    bool IsActive() const override { return true; }
    // Answers inside the call, so this client has no result outstanding that a later Poll would
    // have to deliver.
    void Authenticate(std::function<void(bool)> done) override { done(false); }
    bool IsAuthenticated() const override { return false; }
    std::string GetIdToken() const override { return {}; }
    void SignOut() override {}
    void ReportScore(int64_t, const std::string&, std::function<void(bool)> done) override { done(false); }
    void ShowLeaderboard(const std::string&) override {}
    // Writes to the same log as the Spies, which is what lets a test see where in the frame the
    // poll falls.
    void Poll() override { m_log->push_back("services.Poll"); }
    using GameServicesClient::SetWaiting;

private:
    HookLog* m_log;
};

TEST_F(EngineLifecycle, ServicesArePolledOnceAFrameBeforeTheUpdatesWhileTheyWait) {
    auto client = std::make_unique<PolledServices>(&log);
    // The engine takes ownership in the next line, so the plain pointer is fetched first; it is
    // needed later to call SetWaiting.
    PolledServices* services = client.get();
    eng.SetGameServices(std::move(client));
    Load([&](engine::Scene& s) { AddSpy(s.CreateObject("A"), "A", hooks::kStart | hooks::kUpdate); });
    eng.Step(kFrame);
    // The poll lies between the starts and the updates. It happens without any call to
    // SetWaiting(true), so a client counts as waiting until it says otherwise.
    EXPECT_EQ(Take(), (HookLog{"A.OnStart", "services.Poll", "A.OnUpdate"}));
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"services.Poll", "A.OnUpdate"}));
    services->SetWaiting(false);
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate"})) << "a client with nothing to come is not polled";
    EXPECT_FALSE(engine::LocalGameServices().Waiting()) << "the local client answers inside each call";
}

TEST_F(EngineLifecycle, ObjectCreatedDuringUpdateStartsAndUpdatesFromTheNextFrame) {
    const unsigned perFrame = hooks::kAll & ~hooks::kFixedUpdate;
    Spy* a = AddSpy(eng.GetScene().CreateObject("A"), "A", perFrame);
    eng.Step(kFrame);
    Take();
    // Removes itself after one run, so exactly one N is made and the following frame can be
    // compared.
    a->onUpdate = [&](Spy&) {
        AddSpy(eng.GetScene().CreateObject("N"), "N", perFrame);
        a->onUpdate = nullptr;
    };
    eng.Step(kFrame);
    // N is created and shown in the middle of A's update, but it has not started, so it gets
    // neither OnUpdate nor OnLateUpdate in this frame.
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "N.OnCreate", "N.OnShow", "A.OnLateUpdate"}));
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"N.OnStart", "A.OnUpdate", "N.OnUpdate", "A.OnLateUpdate", "N.OnLateUpdate"}));
}

TEST_F(EngineLifecycle, HidingAndCreatingFromInsideUpdateDoesNotBreakTheWalk) {
    const unsigned perFrame = hooks::kUpdate | hooks::kLateUpdate | hooks::kHide;
    SceneObject* first = eng.GetScene().CreateObject("First");
    SceneObject* second = eng.GetScene().CreateObject("Second");
    SceneObject* third = eng.GetScene().CreateObject("Third");
    Spy* f = AddSpy(first, "F", perFrame);
    AddSpy(second, "S", perFrame);
    AddSpy(third, "T", perFrame);
    eng.Step(kFrame);
    Take();

    // Hiding a later object and adding enough components to make the
    // component list grow past its reserve, all from one OnUpdate.
    std::vector<Spy*> made;
    // F comes first in the walk, so both changes hit a walk that still has S and T ahead of it. An
    // iterator or reference into the list held across this call would not survive the growth.
    f->onUpdate = [&](Spy&) {
        second->SetActive(false);
        for (int i = 0; i < 600; ++i) {
            made.push_back(eng.GetScene().CreateObject("M")->AddComponent<Spy>("M", &log, hooks::kStart));
        }
        f->onUpdate = nullptr;
    };
    eng.Step(kFrame);
    // S is hidden before its turn and drops out of both walks, while T behind it is still reached.
    // The 600 new components log nothing, as their OnStart waits for the next frame.
    EXPECT_EQ(Take(), (HookLog{"F.OnUpdate", "S.OnHide", "T.OnUpdate", "F.OnLateUpdate", "T.OnLateUpdate"}));

    eng.Step(kFrame);
    const HookLog next = Take();
    // 600 starts, then an update and a late update for each of F and T: 604 entries. S stays
    // hidden and adds none.
    ASSERT_EQ(next.size(), 600u + 4u);
    for (std::size_t i = 0; i < 600; ++i) EXPECT_EQ(next[i], "M.OnStart");
    EXPECT_EQ(HookLog(next.begin() + 600, next.end()),
              (HookLog{"F.OnUpdate", "T.OnUpdate", "F.OnLateUpdate", "T.OnLateUpdate"}));
    // The counter runs although the mask logs only OnStart. One update each shows that the
    // creation frame gave them none and that the grown list was walked without skips or repeats.
    for (const Spy* m : made) EXPECT_EQ(m->updates, 1);
}

// The walk goes by the order components were added, whatever the hooks show
// on the way: an object shown ahead of the walk is updated in that walk, one
// shown behind it waits for the next frame.
TEST_F(EngineLifecycle, ShowingFromInsideUpdateUpdatesWhatIsAheadOfTheWalkOnly) {
    const unsigned perFrame = hooks::kStart | hooks::kUpdate | hooks::kLateUpdate;
    SceneObject* early = eng.GetScene().CreateObject("Early");
    SceneObject* middle = eng.GetScene().CreateObject("Middle");
    SceneObject* late = eng.GetScene().CreateObject("Late");
    AddSpy(early, "E", perFrame);
    Spy* m = AddSpy(middle, "M", perFrame);
    AddSpy(late, "L", perFrame);
    // Uses up all three OnStarts while everything is shown, so that a later showing is not mixed
    // up with a first start.
    eng.Step(kFrame);
    early->SetActive(false);
    late->SetActive(false);
    eng.Step(kFrame);
    Take();

    m->onUpdate = [&](Spy& self) {
        self.onUpdate = nullptr;
        early->SetActive(true);
        late->SetActive(true);
    };
    eng.Step(kFrame);
    // E lies behind M in the order added, so its turn in the update walk has passed, while L is
    // still to come. The late-update walk begins afterwards, finds all three shown and takes E
    // first.
    EXPECT_EQ(Take(), (HookLog{"M.OnUpdate", "L.OnUpdate", "E.OnLateUpdate", "M.OnLateUpdate", "L.OnLateUpdate"}));
    eng.Step(kFrame);
    EXPECT_EQ(Take(),
              (HookLog{"E.OnUpdate", "M.OnUpdate", "L.OnUpdate", "E.OnLateUpdate", "M.OnLateUpdate", "L.OnLateUpdate"}));
}

// A component that waits hidden for many frames (a screen not yet opened)
// starts in the first frame it is shown, before that frame's updates, and in
// the order components were added among those starting with it.
TEST_F(EngineLifecycle, ComponentsHiddenForManyFramesStartWhenFirstShownInTheOrderAdded) {
    const unsigned perFrame = hooks::kStart | hooks::kUpdate;
    SceneObject* screen = eng.GetScene().CreateObject("Screen");
    AddSpy(screen, "S", perFrame);
    screen->SetActive(false);
    AddSpy(eng.GetScene().CreateObject("Now"), "N", perFrame);
    SceneObject* other = eng.GetScene().CreateObject("Other");
    AddSpy(other, "O", perFrame);
    other->SetActive(false);
    for (int i = 0; i < 30; ++i) eng.Step(kFrame);
    // Take also throws away N's 30 updates. With N.OnStart at the front, neither hidden component
    // started before it.
    EXPECT_EQ(Take().front(), "N.OnStart");
    // Shown in the opposite order to the one they were added in, so the expected S before O can
    // only come from the order added.
    other->SetActive(true);
    screen->SetActive(true);
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"S.OnStart", "O.OnStart", "S.OnUpdate", "N.OnUpdate", "O.OnUpdate"}));
}

// Overrides only the late update; the other per-frame hooks are the empty
// ones every component has.
class LateOnly : public engine::ComponentOf<LateOnly> {
public:
    explicit LateOnly(HookLog* log) : m_log(log) {}
    LateOnly(const LateOnly&) = default;

protected:
    // Logs without a label or a mask, so the entry is a bare "Late".
    void OnLateUpdate() override { m_log->push_back("Late"); }

private:
    HookLog* m_log;
};

TEST_F(EngineLifecycle, ComponentLeavingSomeHooksEmptyKeepsTheOnesItHasThroughHidingAndSwitching) {
    SceneObject* o = eng.GetScene().CreateObject("O");
    auto* late = o->AddComponent<LateOnly>(&log);
    AddSpy(o, "B", hooks::kUpdate | hooks::kFixedUpdate);
    // 0.02 s is exactly one fixed step, so every frame in this test runs OnFixedUpdate once and
    // the expected lists stay the same from frame to frame.
    eng.Step(0.02f);
    EXPECT_EQ(Take(), (HookLog{"B.OnFixedUpdate", "B.OnUpdate", "Late"}));
    o->SetActive(false);
    eng.Step(0.02f);
    EXPECT_TRUE(Take().empty());
    o->SetActive(true);
    // Switches off one component, not its object: B on the same object keeps running.
    late->SetEnabled(false);
    eng.Step(0.02f);
    EXPECT_EQ(Take(), (HookLog{"B.OnFixedUpdate", "B.OnUpdate"}));
    late->SetEnabled(true);
    eng.Step(0.02f);
    // Late comes back with its late update intact, after both hiding and switching. The fixed step
    // that passed while the object was hidden is not made up for, as B gets one per frame again.
    EXPECT_EQ(Take(), (HookLog{"B.OnFixedUpdate", "B.OnUpdate", "Late"}));
}

// A component at rest takes itself off the update walk (or the late-update
// walk): it keeps its other hooks, comes back when woken (in the same walk if
// woken ahead of it), and the choice outlives hiding and showing.
TEST_F(EngineLifecycle, ComponentRestingFromAHookKeepsItsOtherHooksAndIsWokenInOrder) {
    const unsigned perFrame = hooks::kUpdate | hooks::kLateUpdate;
    // Member function pointers let one body test both walks: set and get are the switch for the
    // hook in question and its query.
    struct Case {
        const char* hook;
        void (engine::Component::*set)(bool);
        bool (engine::Component::*get)() const;
        HookLog resting;  // a frame while R rests
        HookLog woken;    // the frame F wakes R from its own hook
    };
    const Case cases[] = {
        {"update", &engine::Component::SetUpdating, &engine::Component::Updating,
         {"F.OnUpdate", "F.OnLateUpdate", "R.OnLateUpdate"},
         {"F.OnUpdate", "R.OnUpdate", "F.OnLateUpdate", "R.OnLateUpdate"}},
        {"late update", &engine::Component::SetLateUpdating, &engine::Component::LateUpdating,
         {"F.OnUpdate", "R.OnUpdate", "F.OnLateUpdate"},
         {"F.OnUpdate", "R.OnUpdate", "F.OnLateUpdate", "R.OnLateUpdate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        // A fresh engine for each case, so the previous case's F and R are not still being ticked.
        // The fixture's log outlives it.
        engine::Engine e;
        log.clear();
        SceneObject* o = e.GetScene().CreateObject("O");
        Spy* first = o->AddComponent<Spy>("F", &log, perFrame);
        Spy* resting = e.GetScene().CreateObject("R")->AddComponent<Spy>("R", &log, perFrame);
        e.Step(kFrame);
        Take();
        (resting->*c.set)(false);
        e.Step(kFrame);
        EXPECT_EQ(Take(), c.resting);
        resting->Object().SetActive(false);
        resting->Object().SetActive(true);
        Take();
        e.Step(kFrame);
        EXPECT_EQ(Take(), c.resting) << "still resting after hiding and showing";

        // F wakes R from the hook R rests from, once.
        auto& wakingHook = c.set == &engine::Component::SetUpdating ? first->onUpdate : first->onLateUpdate;
        // F was added before R, so R is still ahead when F wakes it and runs in that same walk.
        // Clearing the hook afterwards keeps the waking to one frame.
        wakingHook = [&](Spy& self) {
            (resting->*c.set)(true);
            (c.set == &engine::Component::SetUpdating ? self.onUpdate : self.onLateUpdate) = nullptr;
        };
        e.Step(kFrame);
        EXPECT_EQ(Take(), c.woken);
        EXPECT_TRUE((resting->*c.get)());
    }
}

TEST_F(EngineLifecycle, ShowHookThatHidesItsParentStopsTheShowWalk) {
    SceneObject* parent = nullptr;
    Load([&](engine::Scene& s) {
        parent = s.CreateObject("P");
        AddSpy(parent, "P1");
        SceneObject* child = s.CreateObject("C", parent);
        Spy* c1 = AddSpy(child, "C1");
        AddSpy(child, "C2");
        AddSpy(s.CreateObject("C3", parent), "C3");
        c1->onShow = [&](Spy& self) {
            // Cleared before hiding the parent. Left in place, it would hide the parent again when
            // the test shows it a second time below.
            self.onShow = nullptr;
            parent->SetActive(false);
        };
    });
    // The hiding runs nested inside C1's OnShow, so C1 and P1 get their OnHide at once. The show
    // walk then finds the parent hidden and stops: C2 and C3 get no OnCreate, and so no OnHide.
    EXPECT_EQ(Take(), (HookLog{"P1.OnCreate", "P1.OnShow", "C1.OnCreate", "C1.OnShow", "C1.OnHide", "P1.OnHide"}));
    EXPECT_FALSE(parent->ActiveInHierarchy());

    // Components that were skipped are created when the object next shows.
    parent->SetActive(true);
    // P1 and C1 were created the first time and get OnShow alone; the two that were skipped get
    // both hooks.
    EXPECT_EQ(Take(), (HookLog{"P1.OnShow", "C1.OnShow", "C2.OnCreate", "C2.OnShow", "C3.OnCreate", "C3.OnShow"}));
}

TEST_F(EngineLifecycle, RootAddedByACreateHookDuringActivationIsShownOnce) {
    Load([&](engine::Scene& s) {
        Spy* a = AddSpy(s.CreateObject("A"), "A");
        a->onCreate = [&](Spy&) { AddSpy(eng.GetScene().CreateObject("Extra"), "X"); };
    });
    // The build has returned by now, so X is created and shown on the spot, between A's two hooks.
    // The activation still under way must then pass over the new root, or X.OnShow would appear
    // twice.
    EXPECT_EQ(Take(), (HookLog{"A.OnCreate", "X.OnCreate", "X.OnShow", "A.OnShow"}));
}

TEST_F(EngineLifecycle, SwitchingAComponentOffAndOnRunsHideAndShowAndSkipsItsUpdates) {
    SceneObject* o = eng.GetScene().CreateObject("O");
    Spy* a = AddSpy(o, "A", hooks::kAll & ~hooks::kFixedUpdate);
    AddSpy(o, "B", hooks::kUpdate);
    eng.Step(kFrame);
    Take();

    a->SetEnabled(false);
    // Takes effect inside the call, without waiting for a frame, just as hiding the object does.
    EXPECT_EQ(Take(), (HookLog{"A.OnHide"}));
    EXPECT_FALSE(a->IsLive());
    eng.Step(kFrame);
    EXPECT_EQ(Take(), (HookLog{"B.OnUpdate"}));

    a->SetEnabled(true);
    EXPECT_EQ(Take(), (HookLog{"A.OnShow"}));
    eng.Step(kFrame);
    // A is back ahead of B: switching off and on does not move a component to the end of the walk.
    EXPECT_EQ(Take(), (HookLog{"A.OnUpdate", "B.OnUpdate", "A.OnLateUpdate"})) << "no second OnStart";

    // Switched off while its object is hidden: no hooks; showing the object
    // leaves it off.
    o->SetActive(false);
    Take();
    a->SetEnabled(false);
    o->SetActive(true);
    // B was shown again too, but its mask logs only OnUpdate, so an empty log speaks for A alone.
    EXPECT_TRUE(log.empty());
    a->SetEnabled(true);
    EXPECT_EQ(Take(), (HookLog{"A.OnShow"}));
}

TEST_F(EngineLifecycle, ComponentSwitchedOffBeforeItsObjectShowsIsCreatedButNotShown) {
    Spy* a = nullptr;
    Load([&](engine::Scene& s) {
        a = AddSpy(s.CreateObject("O"), "A", hooks::kAll & ~hooks::kFixedUpdate);
        a->SetEnabled(false);
    });
    // OnCreate follows the object being shown, while OnShow also needs the component to be
    // switched on.
    EXPECT_EQ(Take(), (HookLog{"A.OnCreate"}));
    eng.Step(kFrame);
    EXPECT_TRUE(log.empty()) << "no OnStart while switched off";
    a->SetEnabled(true);
    eng.Step(kFrame);
    // OnShow comes from SetEnabled itself; the OnStart held back until now comes with the next
    // frame, ahead of its first update.
    EXPECT_EQ(Take(), (HookLog{"A.OnShow", "A.OnStart", "A.OnUpdate", "A.OnLateUpdate"}));
}

TEST_F(EngineLifecycle, DestroyHidesThenDestroysAtTheEndOfTheFrameChildrenFirst) {
    SceneObject* a = eng.GetScene().CreateObject("A");
    AddSpy(a, "A1", hooks::kLifecycle | hooks::kLateUpdate);
    AddSpy(eng.GetScene().CreateObject("B", a), "B1", hooks::kLifecycle | hooks::kLateUpdate);
    SceneObject* other = eng.GetScene().CreateObject("Other");
    Spy* o1 = AddSpy(other, "O1", hooks::kLateUpdate);
    eng.Step(kFrame);
    Take();

    // Runs from a component outside the doomed subtree and leaves A and B in place for the rest of
    // the frame. The mask does not log this OnUpdate, but the callback still runs.
    o1->onUpdate = [&](Spy& self) {
        eng.GetScene().Destroy(a);
        self.onUpdate = nullptr;
    };
    const std::size_t before = eng.GetScene().ObjectCount();
    eng.Step(kFrame);
    // Destroy only marks the subtree: A1 and B1 still get this frame's late update. At the end all
    // the hides come before the first destroy, so no OnHide meets a component that is already
    // destroyed.
    EXPECT_EQ(Take(), (HookLog{"A1.OnLateUpdate", "B1.OnLateUpdate", "O1.OnLateUpdate", "B1.OnHide", "A1.OnHide",
                               "B1.OnDestroy", "A1.OnDestroy"}));
    // B goes with its parent although only A was passed to Destroy, hence two fewer objects.
    EXPECT_EQ(eng.GetScene().ObjectCount(), before - 2);
    EXPECT_EQ(eng.GetScene().FindByName("B"), nullptr);
    EXPECT_EQ(eng.GetScene().Roots().size(), 1u);
}

// ---- Fixed steps ----

struct FixedCase {
    const char* name;
    std::vector<float> frames;
    // The OnFixedUpdate calls expected in each frame, one entry for each entry of frames.
    std::vector<int> stepsPerFrame;
};

class EngineFixedSteps : public ::testing::TestWithParam<FixedCase> {};

// Every case builds its own engine, so the time left over from one case cannot add a step to the
// next. The Spy's mask is 0 because only its counter is read, before and after each frame.
TEST_P(EngineFixedSteps, AccumulateGameTimeOverFrames) {
    const FixedCase& c = GetParam();
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng{enginefakes::OnScreen()};
    Spy* s = eng.GetScene().CreateObject("O")->AddComponent<Spy>("S", &log, 0u);
    std::vector<int> steps;
    for (float f : c.frames) {
        const int before = s->fixedUpdates;
        eng.Step(f);
        steps.push_back(s->fixedUpdates - before);
    }
    EXPECT_EQ(steps, c.stepsPerFrame);
}

// Time short of a whole 0.02 s step is carried on. Frames of 0.03 s give 1 step with 0.01 left,
// then 0.04 gives 2 with nothing left, then 1 again. A 1.0 s stall gives 12 steps, not 50, and the
// 0.02 s frame after it gives 1, so the excess is dropped. Two 0.3 s frames give 12 each, so it
// does not pile up either.
INSTANTIATE_TEST_SUITE_P(
    EngineFrames, EngineFixedSteps,
    ::testing::Values(FixedCase{"ThreeFramesOf30ms", {0.03f, 0.03f, 0.03f}, {1, 2, 1}},
                      FixedCase{"ShortFramesAddUp", {0.01f, 0.01f, 0.01f, 0.01f}, {0, 1, 0, 1}},
                      FixedCase{"ExactlyOneStep", {0.02f}, {1}},
                      FixedCase{"EmptyFrame", {0.0f, 0.0f}, {0, 0}},
                      FixedCase{"StallCatchesUpAQuarterSecondAtMost", {1.0f, 0.02f}, {12, 1}},
                      FixedCase{"ClampAppliesPerFrame", {0.3f, 0.3f}, {12, 12}},
                      FixedCase{"JustUnderTheClamp", {0.24f}, {12}}),
    [](const ::testing::TestParamInfo<FixedCase>& p) { return std::string(p.param.name); });

TEST(EngineFixedStepClock, SixtyFramesASecondGiveFiftyStepsASecondAndTheFixedClockKeepsUp) {
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng{enginefakes::OnScreen()};
    Spy* s = eng.GetScene().CreateObject("O")->AddComponent<Spy>("S", &log, 0u);
    float fixedNow = 0.0f;
    float fixedDelta = 0.0f;
    // Now and Delta are read inside the hook because there they report the fixed clock; the same
    // calls outside it report the frame's time.
    s->onFixedUpdate = [&](Spy& self) {
        fixedNow = self.GetTime().Now();
        fixedDelta = self.GetTime().Delta();
    };
    for (int i = 0; i < 600; ++i) {
        eng.Step(kFrame);
        // The fixed clock never runs ahead of game time, nor a step behind it.
        ASSERT_LE(fixedNow, eng.GetTime().Now() + 1e-4f) << "frame " << i;
        ASSERT_GT(fixedNow, eng.GetTime().Now() - engine::Time::kFixedStep - 1e-4f) << "frame " << i;
    }
    // 600 frames of 1/60 s make 10 s, and 10 s in steps of 0.02 s is 500. A leftover lost along
    // the way would make the count fall short.
    EXPECT_EQ(s->fixedUpdates, 500);
    EXPECT_EQ(fixedDelta, engine::Time::kFixedStep);
    // Outside the fixed steps, Delta is the frame's.
    EXPECT_FLOAT_EQ(eng.GetTime().Delta(), kFrame);
}

// ---- Order within one frame ----

// Takes presses and logs them.
class PressLogger : public engine::ComponentOf<PressLogger>, public engine::PressHandler {
public:
    explicit PressLogger(HookLog* log) : m_log(log) {}
    PressLogger(const PressLogger&) = default;
    void OnPress(const engine::PressEvent&) override { m_log->push_back("press"); }

private:
    HookLog* m_log;
};

// Runs up to its first co_await as soon as it is started, then once a frame. It has no end of its
// own, so the log it points to must outlive the component that runs it.
engine::Routine LogEveryFrame(HookLog* log) {
    for (;;) {
        log->push_back("routine");
        co_await engine::NextFrame{};
    }
}

TEST(EngineFrameOrder, OneFrameRunsItsStagesInTheDocumentedOrder) {
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng{enginefakes::OnScreen()};
    engine::Scene& scene = eng.GetScene();

    // A full-screen button on a canvas.
    SceneObject* canvasObject = scene.CreateObject("Canvas");
    enginefakes::AddCanvas(canvasObject);
    SceneObject* button = scene.CreateObject("Button", canvasObject);
    // Stretched over the canvas so that the press queued at (10, 10) lands on this object, whose
    // PressLogger receives it.
    button->AddComponent<engine::Image>()->Stretch();
    button->AddComponent<PressLogger>(&log);

    // The watched component, with an animator on the same object whose event
    // comes back to it as a message.
    SceneObject* actor = scene.CreateObject("Actor");
    // OnCreate and OnShow are masked out because they run right here, before the frame under test.
    Spy* spy = actor->AddComponent<Spy>("A", &log, hooks::kAll & ~(hooks::kCreate | hooks::kShow));
    spy->messages = {"Ping"};
    auto controller = std::make_shared<engine::AnimatorController>();
    // The event's time of 0.01 falls inside the single 0.02 s frame, so Ping is sent in that
    // frame.
    controller->states.push_back(engine::AnimatorState{"Idle", 1.0f, false, 1.0f, {{0.01f, "Ping"}}});
    controller->defaultState = "Idle";
    auto* animator = actor->AddComponent<engine::Animator>();
    animator->SetController(controller);
    animator->Play("Idle", 0.0f);

    SceneObject* doomed = scene.CreateObject("Doomed");
    doomed->AddComponent<Spy>("D", &log, hooks::kHide | hooks::kDestroy);

    spy->StartRoutine(LogEveryFrame(&log));
    ASSERT_EQ(log, HookLog{"routine"});
    log.clear();

    spy->onUpdate = [&](Spy& self) {
        self.onUpdate = nullptr;
        // A delay of zero does not run the function inside the call: it comes after the updates,
        // still in the same frame, ahead of the routines.
        self.Invoke(0.0f, [&] { log.push_back("delayed"); });
        scene.Destroy(doomed);
    };
    eng.GetInput().QueuePress({10.0f, 10.0f});
    eng.Step(0.02f);
    // The press comes before the fixed step, so game code there can already react to it. The
    // animator's message arrives after the routines but before the late update, and the destroy
    // asked for during OnUpdate is carried out last.
    EXPECT_EQ(log, (HookLog{"A.OnStart", "press", "A.OnFixedUpdate", "A.OnUpdate", "delayed", "routine", "A.Ping",
                            "A.OnLateUpdate", "D.OnHide", "D.OnDestroy"}));
}

TEST(EngineFrameOrder, ComponentMadeByAPressStartsAndUpdatesInThatFrameAfterTheFixedSteps) {
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng{enginefakes::OnScreen()};
    // A local struct cannot use the test's local variables, so the log is handed to it through
    // out, which must be set before the press arrives.
    struct Maker : engine::ComponentOf<Maker>, engine::PressHandler {
        HookLog* out = nullptr;
        void OnPress(const engine::PressEvent&) override {
            Object().GetScene().CreateObject("Made")->AddComponent<Spy>("M", out, hooks::kAll & ~hooks::kCreate);
        }
    };
    SceneObject* canvasObject = eng.GetScene().CreateObject("Canvas");
    enginefakes::AddCanvas(canvasObject);
    SceneObject* button = eng.GetScene().CreateObject("Button", canvasObject);
    button->AddComponent<engine::Image>()->Stretch();
    button->AddComponent<Maker>()->out = &log;
    eng.GetScene().CreateObject("Clock")->AddComponent<Spy>("C", &log, hooks::kFixedUpdate);
    eng.GetInput().QueuePress({10.0f, 10.0f});
    eng.Step(0.02f);
    // M is shown inside the press but has not started when the fixed step runs, so it gets no
    // OnFixedUpdate although its mask would log one. It then starts ahead of the updates, unlike a
    // component made during the update walk, which waits a frame.
    EXPECT_EQ(log, (HookLog{"M.OnShow", "C.OnFixedUpdate", "M.OnStart", "M.OnUpdate", "M.OnLateUpdate"}));
}

TEST(EngineFrameOrder, SceneLoadAskedForDuringAFrameHappensAfterTheFrameEnds) {
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng{enginefakes::OnScreen()};
    eng.RegisterScene("one", [&](engine::Scene& s) {
        Spy* a = s.CreateObject("A")->AddComponent<Spy>("A", &log, hooks::kLifecycle | hooks::kLateUpdate);
        // Asks for the load in the middle of a frame, while A itself is running. Swapping scenes
        // on the spot would destroy the component whose hook is on the stack.
        a->onUpdate = [&](Spy&) { eng.LoadScene("two"); };
    });
    eng.RegisterScene("two", [&](engine::Scene& s) { s.CreateObject("B")->AddComponent<Spy>("B", &log, hooks::kLifecycle); });
    eng.LoadScene("one");
    log.clear();
    eng.Step(kFrame);
    // A still gets its late update, and the old scene is hidden and destroyed completely before
    // anything in the new one is created.
    EXPECT_EQ(log, (HookLog{"A.OnLateUpdate", "A.OnHide", "A.OnDestroy", "B.OnCreate", "B.OnShow"}));
    EXPECT_EQ(eng.CurrentSceneName(), "two");

    // Unknown scenes are ignored.
    log.clear();
    // The current scene must stay as it is: an unknown name that tore it down first would leave
    // A.OnHide-style entries in the log and nothing to show.
    eng.LoadScene("nowhere");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(eng.CurrentSceneName(), "two");
}

// A component that only holds data: shown and hidden like any other, never ticked.
class DataSpy : public Spy {
public:
    using Spy::Spy;
    bool TakesFrameHooks() const override { return false; }
};

TEST(EngineFrameOrder, DataComponentsGetLifecycleHooksButNoFrameHooks) {
    HookLog log;  // before the engine: its teardown still logs
    engine::Engine eng{enginefakes::OnScreen()};
    SceneObject* o = eng.GetScene().CreateObject("Data");
    o->AddComponent<DataSpy>("D", &log);
    // Each frame is long enough for a fixed step, so the fixed update is on offer as well as the
    // others, and none of them may reach the component.
    eng.Step(0.02f);
    eng.Step(0.02f);
    o->SetActive(false);
    EXPECT_EQ(log, (HookLog{"D.OnCreate", "D.OnShow", "D.OnHide"}));
}

}  // namespace
