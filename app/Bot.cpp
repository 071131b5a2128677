#include "app/Bot.h"

#include <cmath>

#include "core/Balance.h"
#include "core/GameManager.h"
#include "core/Player.h"
#include "core/Touch.h"
#include "course/Tile.h"
#include "course/TileManager.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/User.h"
#include "screens/AnimatedButton.h"
#include "screens/Lobby.h"
#include "screens/Result.h"
#include "shell/GameApplication.h"

namespace brimlet {

namespace {
constexpr float kMenuPause = 0.7f;  // seconds the bot looks at a screen before moving on

// A uniform float in [-1, 1).
float Signed(engine::Random& r) { return static_cast<float>(r.Range(-10000, 10000)) / 10000.0f; }
bool Chance(engine::Random& r, float p) { return static_cast<float>(r.Range(0, 1000000)) < p * 1000000.0f; }
}  // namespace

const char* TileKindName(TileKind k) {
    switch (k) {
        case TileKind::Hidden: return "hidden";
        case TileKind::Glass: return "glass";
        case TileKind::Decoy: return "decoy";
        case TileKind::Switch: return "switch";
        case TileKind::Slide: return "slide";
        case TileKind::Count: return "count";
        case TileKind::LongHop: return "longhop";
        case TileKind::Plain: return "plain";
        case TileKind::Total: break;
    }
    return "plain";
}

TileKind KindOf(const Pattern& p, bool slidesAtNextHop) {
    switch (p.effect) {
        case EFFECT::No001: return TileKind::Hidden;
        case EFFECT::No002: return TileKind::Decoy;
        case EFFECT::No003: return TileKind::Glass;
        case EFFECT::No004: return TileKind::Switch;
        default: break;
    }
    if (IsLaneSwitching(p.type)) return slidesAtNextHop ? TileKind::Slide : TileKind::Count;
    if (p.type == TILE::No101 || p.type == TILE::No102) return TileKind::LongHop;
    return TileKind::Plain;
}

const char* ReasonName(REASON r) {
    switch (r) {
        case REASON::Glass: return "glass";
        case REASON::Stop: return "stop";
        case REASON::Wrong: return "wrong";
        case REASON::None: break;
    }
    return "none";
}

Bot::Bot(engine::Engine& engine, BotSettings settings)
    : m_engine(engine), m_settings(settings), m_random(settings.seed ^ 0x9e3779b97f4a7c15ULL) {}

GameManager* Bot::Manager() {
    if (!m_manager) {
        if (engine::SceneObject* gm = m_engine.GetScene().FindWithTag(kGameManagerTag)) {
            m_manager = gm->GetComponent<GameManager>();
        }
    }
    return m_manager;
}

engine::Vector2 Bot::LanePoint(RnL lane) const {
    const engine::Vector2 screen = m_engine.ScreenSize();
    return {screen.x * (lane == RnL::Left ? 0.25f : 0.75f), screen.y * 0.62f};
}

void Bot::PlanTap() {
    const int32_t target = m_manager->NextIndex();
    if (target == m_plannedFor) return;
    const RnL lane = m_manager->NextLane();
    if (lane == RnL::None) return;
    PlanFor(target, lane, m_manager->GetTileManager().TileAt(target));
}

void Bot::PlanAhead() {
    // The run's first hop flies from the start onto row 0, which the game's
    // count of rows (from the tile last landed on) does not see: wait for it.
    if (!m_landedThisRun) return;
    const int32_t landing = m_manager->NextIndex();
    if (m_aheadRolledFor == landing) return;
    m_aheadRolledFor = landing;
    if (!Chance(m_random, m_settings.tapAhead)) return;
    const TileManager& tm = m_manager->GetTileManager();
    const Tile* under = tm.TileAt(landing);
    // A switch underfoot will send what is ahead across: wait for the landing.
    if (!under || under->GetPattern().effect == EFFECT::No004) return;
    const int32_t target = m_manager->IndexAfterNext();
    const Tile* tile = tm.TileAt(target);
    const RnL lane = m_manager->LaneAfterNext();
    if (!tile || lane == RnL::None) return;
    // A count about to slide: the player watches it go before pressing.
    if (lane != tile->GetRnL()) return;
    // A hidden tile that shows nothing yet cannot be read from the air.
    if (m_settings.readShown && tile->GetPattern().effect == EFFECT::No001 && tile->Opacity() < 0.05f) return;
    const FallRecord current = m_aim;
    PlanFor(target, lane, tile, m_hopStart + m_settings.tapAheadAt * Player::HopDuration(m_manager->GetPlayer().Jump()));
    m_aheadAim = m_aim;
    m_aim = current;
}

void Bot::PlanFor(int32_t target, RnL lane, const Tile* tile, float pressAt) {
    const float now = m_engine.GetTime().Now();
    TileKind kind = TileKind::Plain;
    if (tile) {
        kind = KindOf(tile->GetPattern(), lane != tile->GetRnL());
        // A hidden tile is read from its glint: wait while it shows nothing (a
        // second at most, then guess as a player would).
        if (m_settings.readShown && kind == TileKind::Hidden && tile->Opacity() < 0.05f) {
            if (m_waitSince < 0.0f) m_waitSince = now;
            if (now - m_waitSince < 1.0f) return;
            if (Chance(m_random, 0.5f)) lane = lane == RnL::Left ? RnL::Right : RnL::Left;
        }
        m_aim = FallRecord{.kind = kind,
                           .effect = tile->GetPattern().effect,
                           .type = static_cast<int32_t>(tile->GetPattern().type),
                           .tileIndex = target};
    }
    m_waitSince = -1.0f;
    const std::size_t k = static_cast<std::size_t>(kind);
    m_tapErred = Chance(m_random, m_settings.errorRate + m_settings.kindError[k]);
    if (m_tapErred) lane = lane == RnL::Left ? RnL::Right : RnL::Left;
    float reaction = m_settings.reaction;
    if (m_settings.reactionSigma > 0.0f) {
        // Log-normal around the median: a sum of uniforms stands in for the normal.
        float z = 0.0f;
        for (int i = 0; i < 4; ++i) z += Signed(m_random);
        reaction *= std::exp(m_settings.reactionSigma * z * 0.866f);
    } else {
        reaction *= 1.0f + m_settings.reactionSpread * Signed(m_random);
    }
    const bool hesitates = Chance(m_random, m_settings.hesitateRate + m_settings.kindHesitate[k]);
    if (hesitates) reaction *= 3.0f + Signed(m_random);
    m_tapAt = pressAt >= 0.0f && !hesitates ? pressAt : now + (reaction > 0.05f ? reaction : 0.05f);
    m_tapLane = lane;
    m_plannedFor = target;
}

void Bot::PressReturnOffTheInterface() {
    // Return counts only while the pointer is off the interface, as a tap would.
    const engine::Vector2 screen = m_engine.ScreenSize();
    for (float y = 0.45f; y < 0.95f; y += 0.05f) {
        const engine::Vector2 p{screen.x * 0.5f, screen.y * y};
        if (!engine::ui::IsOverWidget(m_engine.GetScene(), p, screen)) {
            m_engine.GetInput().QueuePointerMove(p);
            break;
        }
    }
    m_engine.GetInput().QueueKey(engine::Key::Return);
}

void Bot::PressButton(const AnimatedButton& button) {
    const auto* widget = button.Object().GetComponent<engine::Image>();
    const auto* canvas = engine::ui::FindCanvas(button.Object());
    if (!widget || !canvas) return;
    const engine::Rect r = widget->WorldRect();
    m_engine.GetInput().QueuePress(canvas->CanvasToScreen((r.min + r.max) * 0.5f, m_engine.ScreenSize()));
}

bool Bot::Shop() {
    const auto* lobby = m_manager->MenuObject(MenuState::Lobby)->GetComponent<Lobby>();
    if (!lobby) return false;
    const User& user = GameApplication::get()->GetUser();
    const Balance& balance = m_manager->GetBalance();
    // The cards as the lobby shows them: the level and the next level's price, or MAX.
    auto offer = [](int32_t level, bool has, int32_t price) {
        return ShopOffer{.level = level, .price = level < User::kMaxLevel && has ? price : -1};
    };
    const int32_t t = user.TotalLevel(), r = user.RecoveryLevel(), g = user.GoldLevel();
    const ShopOffers offers{
        offer(t, balance.HasTotal(t + 1), balance.HasTotal(t + 1) ? balance.GetTotal(t + 1) : 0),
        offer(r, balance.HasRecovery(r + 1), balance.HasRecovery(r + 1) ? balance.GetRecovery(r + 1) : 0),
        offer(g, balance.HasGold(g + 1), balance.HasGold(g + 1) ? balance.GetGold(g + 1) : 0)};
    const auto card = ShopChoice(m_settings.shop, offers, user.Gold());
    if (!card) return false;
    const AnimatedButton* button = lobby->GetWiring().buttons[static_cast<std::size_t>(*card)];
    // A card the lobby greys out cannot be bought (it wants at least 1 gold in hand).
    if (!button || !button->interactable) return false;
    PressButton(*button);
    ++m_run.purchases;
    return true;
}

void Bot::BeforeFrame() {
    GameManager* gm = Manager();
    if (!gm) return;
    const float now = m_engine.GetTime().Now();
    const MenuState menu = gm->GetMenuState();
    engine::Input& input = m_engine.GetInput();
    const float since = now - m_menuSince;

    switch (menu) {
        case MenuState::Lobby:
            if (since <= kMenuPause) break;
            if (m_settings.shop == ShopPolicy::None) {
                PressReturnOffTheInterface();
            } else if (!AnimatedButton::Pending() && !Shop()) {
                PressReturnOffTheInterface();
            }
            break;
        case MenuState::Result: {
            if (since <= kMenuPause) break;
            auto* button = gm->MenuObject(MenuState::Result)->GetComponentInChildren<AnimatedButton>();
            if (m_continue && button && button->interactable) {
                PressButton(*button);
                m_continue = false;
            } else if (!m_continue && !AnimatedButton::Pending()) {
                PressReturnOffTheInterface();
            }
            break;
        }
        case MenuState::Game: {
            const Player& player = gm->GetPlayer();
            auto* touch = gm->MenuObject(MenuState::Game)->GetComponentInChildren<TouchL>();
            if (touch && touch->HintUp()) {
                // Read the hint, then tap it away.
                if (since > kMenuPause) input.QueuePress(LanePoint(RnL::Left));
                break;
            }
            // Back on the course after a continue the gauge waits for the first
            // press, so a player standing then would stand for ever: give up
            // only once the run is going again.
            if (m_settings.giveUpAfter > 0.0f && m_run.hops > 0 && now - m_runStart > m_settings.giveUpAfter &&
                player.GameStarted()) {
                m_run.capped = true;  // long enough: stand and let the gauge run out
                m_continue = false;
                break;
            }
            if (player.GetState() == State::Move && m_settings.tapAhead > 0.0f) {
                PlanAhead();
                if (m_tapAt >= 0.0f && now >= m_tapAt && m_plannedFor != m_manager->NextIndex()) {
                    // Pressed in the air: the game holds it for the landing.
                    input.QueuePress(LanePoint(m_tapLane));
                    m_tapAt = -1.0f;
                    ++m_run.airPresses;
                }
                break;
            }
            if (player.GetState() != State::Stop) break;
            PlanTap();
            if (m_tapAt >= 0.0f && now >= m_tapAt) {
                if (m_settings.reread >= 1.0f || (m_settings.reread > 0.0f && Chance(m_random, m_settings.reread))) {
                    // The plan was made on landing; a switch tile may have moved the
                    // next tile since. Read it again and keep only the decision to err.
                    const RnL fresh = m_manager->NextLane();
                    if (fresh != RnL::None) {
                        m_tapLane = m_tapErred ? (fresh == RnL::Left ? RnL::Right : RnL::Left) : fresh;
                    }
                }
                input.QueuePress(LanePoint(m_tapLane));
                m_tapAt = -1.0f;
            }
            break;
        }
        case MenuState::Total:
            break;
    }
}

void Bot::AfterFrame() {
    GameManager* gm = Manager();
    if (!gm) {
        if (m_run.screens.empty()) m_run.screens = "Splash";
        return;
    }
    if (!m_seenMenu) {
        m_seenMenu = true;
        if (!m_run.screens.empty()) m_run.screens += " > ";
        m_run.screens += MenuStateName(gm->GetMenuState());
        m_lastMenu = gm->GetMenuState();
    }
    const float now = m_engine.GetTime().Now();
    const Player& player = gm->GetPlayer();
    const State state = player.GetState();
    if (m_lastState == State::Stop && state == State::Move) {
        if (m_run.hops == 0) m_runStart = now;
        ++m_run.hops;
        m_lastStand = now - m_landedAt;
        m_hopStart = now;
    }
    if (state == State::Stop && m_lastState != State::Stop) {
        m_landedAt = now;
        if (m_lastState == State::Move) m_landedThisRun = true;
        // Landed: a press made in the air now aims the next hop.
        if (m_aheadAim && m_aheadAim->tileIndex == gm->NextIndex()) m_aim = *m_aheadAim;
        m_aheadAim.reset();
    }
    if (state == State::Fall && m_lastState != State::Fall) {
        m_run.reason = player.Reason();
        FallRecord fall = m_aim;
        fall.reason = player.Reason();
        fall.group = player.Group() + 1;
        fall.gauge = gm->GetBalance().Amount();
        fall.standing = fall.reason == REASON::Stop ? now - m_landedAt : m_lastStand;
        m_run.falls.push_back(fall);
    }
    m_lastState = state;

    const MenuState menu = gm->GetMenuState();
    if (menu == m_lastMenu) return;
    m_menuSince = now;
    m_run.screens += std::string(" > ") + MenuStateName(menu);
    if (menu == MenuState::Result) {
        m_run.score = player.Score();
        m_run.group = player.Group() + 1;
        m_run.gold = GameApplication::get()->GetUser().LastRunGold();
        m_run.continues = player.Count();
        const User& user = GameApplication::get()->GetUser();
        m_run.goldGroups = user.GetFactor(player) * player.Gold();
        m_run.goldBase = m_run.gold - m_run.goldGroups;
        m_run.tileIndex = m_aim.tileIndex;
        m_run.seconds = now - m_runStart;
        m_continue = player.Count() == 0 && Chance(m_random, m_settings.continueRate) && !m_run.capped;
    }
    if (menu == MenuState::Game && m_lastMenu == MenuState::Lobby) {
        const User& user = GameApplication::get()->GetUser();
        m_run.totalLevel = user.TotalLevel();
        m_run.recoveryLevel = user.RecoveryLevel();
        m_run.goldLevel = user.GoldLevel();
        m_run.course = gm->GetTileManager().PatternsIndex() + 1;
        m_landedThisRun = false;
        m_landedAt = now;
    }
    if (menu == MenuState::Game && m_lastMenu == MenuState::Result) {
        m_plannedFor = -1;  // back on the course after a continue: read the tile again
        m_aheadRolledFor = -1;
        m_aheadAim.reset();
    }
    if (menu == MenuState::Lobby && m_lastMenu == MenuState::Result) {
        m_run.number = ++m_runsFinished;
        m_run.replay = gm->LastReplay();
        if (m_onRun) m_onRun(m_run);
        m_run = RunRecord{};
        m_run.screens = MenuStateName(menu);
        m_plannedFor = -1;
        m_aheadRolledFor = -1;
        m_aheadAim.reset();
        m_tapAt = -1.0f;
    }
    m_lastMenu = menu;
}

}  // namespace brimlet
