#include "app/ScreensBuilder.h"

#include <functional>
#include <string>

#include "app/Identity.h"
#include "art/Animations.h"
#include "art/UiArt.h"
#include "core/Player.h"
#include "core/Touch.h"
#include "engine/Animator.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "screens/AnimatedButton.h"
#include "screens/Decor.h"
#include "screens/GameUI.h"
#include "screens/Leaderboard.h"
#include "screens/Lobby.h"
#include "screens/MessageBox.h"
#include "screens/Result.h"
#include "shell/Logo.h"
#include "shell/MenuPanels.h"

namespace brimlet {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using uiart::Icon;

constexpr Vector2 kCentre{0.5f, 0.5f};
constexpr Vector2 kTop{0.5f, 1.0f};
constexpr Vector2 kBottom{0.5f, 0.0f};
constexpr Color kClear{0, 0, 0, 0};
constexpr Color kWhite{1, 1, 1, 1};

// Builds widgets under one parent; every size and position is in canvas units.
class Ui {
public:
    explicit Ui(engine::Scene& scene) : m_scene(scene) {}

    template <typename W>
    W* Add(SceneObject* parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size,
           Vector2 pivot = kCentre) {
        SceneObject* o = m_scene.CreateObject(name, parent);
        W* w = o->AddComponent<W>();
        w->anchorMin = w->anchorMax = anchor;
        w->anchoredPosition = position;
        w->sizeDelta = size;
        w->pivot = pivot;
        return w;
    }
    engine::Panel* Fill(SceneObject* parent, const char* name) {
        auto* p = Add<engine::Panel>(parent, name, kCentre, {}, {});
        p->Stretch();
        return p;
    }
    engine::Image* Shade(SceneObject* parent, const char* name, Color color, bool blocksPresses) {
        auto* image = Add<engine::Image>(parent, name, kCentre, {}, {});
        image->Stretch();
        image->color = color;
        image->raycastTarget = blocksPresses;
        return image;
    }
    engine::Image* Picture(SceneObject* parent, const char* name, const engine::Sprite* sprite, Vector2 anchor,
                           Vector2 position, Vector2 size, bool takesPresses = false) {
        auto* image = Add<engine::Image>(parent, name, anchor, position, size);
        image->sprite = sprite;
        image->color = kWhite;
        image->raycastTarget = takesPresses;
        return image;
    }
    engine::Text* Label(SceneObject* parent, const char* name, Vector2 anchor, Vector2 position, float width,
                        float fontSize, Color color = uiart::kInk, engine::Text::Align align = engine::Text::Align::Center,
                        bool bold = false, Vector2 pivot = kCentre) {
        auto* t = Add<engine::Text>(parent, name, anchor, position, {width, fontSize * 1.3f}, pivot);
        t->fontSize = fontSize;
        t->color = color;
        t->align = align;
        t->bold = bold;
        return t;
    }
    // A label whose words come from the texts table, in the player's language.
    engine::Text* Words(SceneObject* parent, const char* name, const char* key, Vector2 anchor, Vector2 position,
                        float width, float fontSize, Color color = uiart::kInk,
                        engine::Text::Align align = engine::Text::Align::Center, bool bold = false,
                        Vector2 pivot = kCentre) {
        engine::Text* t = Label(parent, name, anchor, position, width, fontSize, color, align, bold, pivot);
        t->Object().AddComponent<LocalizedText>(key);
        return t;
    }
    // A picture that takes presses and clicks its handlers a moment after the press.
    AnimatedButton* Button(SceneObject* parent, const char* name, const engine::Sprite* sprite, Vector2 anchor,
                           Vector2 position, Vector2 size, std::function<void()> onClick, bool zoom = true) {
        engine::Image* image = Picture(parent, name, sprite, anchor, position, size, true);
        image->Object().AddComponent<engine::Animator>()->SetController(animations::Button());
        auto* button = image->Object().AddComponent<AnimatedButton>();
        button->SetZoom(zoom);
        if (onClick) button->onClick().AddListener(std::move(onClick));
        return button;
    }
    // A round white button with an icon on it.
    AnimatedButton* IconButton(SceneObject* parent, const char* name, Icon icon, Vector2 anchor, Vector2 position,
                               float size, std::function<void()> onClick) {
        AnimatedButton* b = Button(parent, name, uiart::Disc(uiart::kWhite), anchor, position, {size, size},
                                   std::move(onClick));
        Picture(&b->Object(), "Icon", uiart::IconPicture(icon), kCentre, {0, 3}, {size * 0.6f, size * 0.6f});
        return b;
    }
    // A pill button with a word on it.
    AnimatedButton* WordButton(SceneObject* parent, const char* name, const char* key, Color fill, Vector2 anchor,
                               Vector2 position, Vector2 size, std::function<void()> onClick) {
        AnimatedButton* b = Button(parent, name, uiart::Card(static_cast<int>(size.x), static_cast<int>(size.y),
                                                             static_cast<int>(size.y * 0.5f), fill),
                                   anchor, position, size, std::move(onClick));
        Words(&b->Object(), "Label", key, kCentre, {0, 4}, size.x - 20.0f, 34, uiart::kWhite,
              engine::Text::Align::Center, true);
        return b;
    }
    // A badge: a pill picture and its word on one object, so the two show and hide together.
    engine::Text* Badge(SceneObject* parent, const char* name, const char* key, Color fill, Vector2 anchor,
                        Vector2 position, Vector2 size, float fontSize) {
        engine::Image* pill = Picture(parent, name,
                                      uiart::Card(static_cast<int>(size.x), static_cast<int>(size.y),
                                                  static_cast<int>(size.y * 0.5f), fill),
                                      anchor, position, size);
        auto* t = pill->Object().AddComponent<engine::Text>();
        t->anchorMin = t->anchorMax = anchor;
        t->anchoredPosition = position;
        t->sizeDelta = size;
        t->fontSize = fontSize;
        t->color = uiart::kWhite;
        t->bold = true;
        if (key) pill->Object().AddComponent<LocalizedText>(key);
        return t;
    }

private:
    engine::Scene& m_scene;
};

// Anchor height inside a parent of `height` for a row `y` units above its centre.
Vector2 Row(float y, float height, float x = 0.5f) { return {x, 0.5f + y / height}; }

void BuildLobby(Ui& ui, SceneObject* lobbyObject, Lobby* lobby, Player* player, EffectManager* effects) {
    Lobby::Wiring w;
    w.player = player;
    w.effectManager = effects;

    // Gold in hand, top left.
    engine::Image* goldPill = ui.Picture(lobbyObject, "GoldPill", uiart::Card(250, 80, 40, uiart::kPanel), {0, 1},
                                         {150, -70}, {250, 80});
    ui.Picture(&goldPill->Object(), "Coin", uiart::IconPicture(Icon::Coin), {0, 0.5f}, {44, 0}, {58, 58});
    w.gold = ui.Label(&goldPill->Object(), "Gold", {0, 0.5f}, {84, 2}, 160, 40, uiart::kInk, engine::Text::Align::Left,
                      true, {0, 0.5f});

    // The best record, top centre.
    ui.Words(lobbyObject, "BestLabel", "0002", kTop, {0, -176}, 400, 34, uiart::kInk);
    w.score = ui.Label(lobbyObject, "Best", kTop, {0, -256}, 600, 112, uiart::kInk, engine::Text::Align::Center, true);
    engine::Image* groupPill = ui.Picture(lobbyObject, "GroupPill", uiart::Card(240, 62, 31, uiart::kPanel), kTop,
                                          {0, -344}, {240, 62});
    ui.Words(&groupPill->Object(), "GroupLabel", "0003", kCentre, {10, 2}, 150, 30, uiart::kMutedText,
             engine::Text::Align::Right, false, {1, 0.5f});
    w.group = ui.Label(&groupPill->Object(), "Group", kCentre, {22, 2}, 100, 34, uiart::kInk, engine::Text::Align::Left,
                       true, {0, 0.5f});

    // The three upgrades, side by side in the lower half. Each card is its own buy button.
    constexpr float kCardW = 216, kCardH = 244;
    ui.Words(lobbyObject, "UpgradesLabel", "0032", kBottom, {0, 714}, 600, 30, uiart::kInk);
    struct CardInfo {
        const char* name;
        const char* key;
        Icon icon;
        void (Lobby::*buy)();
    };
    const CardInfo cards[Lobby::kPanels] = {{"UpgradeTotal", "0006", Icon::GaugeSize, &Lobby::OnClickTotal},
                                            {"UpgradeRecovery", "0007", Icon::GaugeTopUp, &Lobby::OnClickRecovery},
                                            {"UpgradeGold", "0008", Icon::GoldGain, &Lobby::OnClickGold}};
    // The unavailable look: a paler card (the button greys it further) and dimmed words that stay readable.
    w.sprites = {uiart::Card(216, 244, 36, uiart::kPanel), uiart::Card(216, 244, 36, Color::Hex(0xF1F2F7))};
    w.colors = {uiart::kInk, Color::Hex(0x505870)};
    for (int n = 0; n < Lobby::kPanels; ++n) {
        const CardInfo& c = cards[n];
        auto buy = c.buy;
        AnimatedButton* button = ui.Button(lobbyObject, c.name, w.sprites[0], kBottom,
                                           {(static_cast<float>(n) - 1.0f) * 228.0f, 570}, {kCardW, kCardH},
                                           [lobby, buy] { (lobby->*buy)(); });
        SceneObject* card = &button->Object();
        // Child order matters: texts 0 name, 1 level, 2 price; child 3 the coin before the price.
        ui.Words(card, "Name", c.key, Row(10, kCardH), {}, kCardW - 16, 28, uiart::kInk, engine::Text::Align::Center, true);
        ui.Label(card, "Level", Row(-32, kCardH), {4, 0}, 80, 32, uiart::kInk, engine::Text::Align::Left, true, {0, 0.5f});
        ui.Label(card, "Price", kCentre, {80, -70}, 96, 32, uiart::kInk, engine::Text::Align::Left, true);
        ui.Picture(card, "Coin", uiart::IconPicture(Icon::Coin), kCentre, {0, -70}, {44, 44});
        ui.Picture(card, "Icon", uiart::IconPicture(c.icon), Row(68, kCardH), {}, {80, 80});
        ui.Words(card, "LevelLabel", "0009", Row(-32, kCardH), {-4, 0}, 80, 28, uiart::kInk, engine::Text::Align::Right,
                 false, {1, 0.5f});
        w.buttons[static_cast<std::size_t>(n)] = button;
        w.panels[static_cast<std::size_t>(n)] = card->GetComponent<engine::Image>();
    }

    // Tap to start, and the ranking and link buttons beneath it.
    engine::Text* start = ui.Words(lobbyObject, "TapToStart", "0001", kBottom, {0, 118}, 400, 44, uiart::kInk,
                                   engine::Text::Align::Center, true);
    start->Object().AddComponent<Pulse>();
    ui.IconButton(lobbyObject, "Ranking", Icon::Trophy, kBottom, {-260, 140}, 104, [lobby] { lobby->OnClickRanking(); });
    ui.Words(lobbyObject, "RankingLabel", "0011", kBottom, {-260, 68}, 180, 26, uiart::kInk);
    ui.IconButton(lobbyObject, "Link", Icon::Link, kBottom, {260, 140}, 104, [lobby] { lobby->OnClickGoogle(); });
    ui.Words(lobbyObject, "LinkLabel", "0029", kBottom, {260, 68}, 180, 26, uiart::kInk);

    // Options: the gear opens a column of switches under it.
    ui.IconButton(lobbyObject, "Options", Icon::Gear, {1, 1}, {-70, -70}, 100, [lobby] { lobby->OnClickOption(); });
    auto* optionsObject = &ui.Add<engine::Panel>(lobbyObject, "OptionsPanel", {1, 1}, {-70, -420}, {120, 560})->Object();
    auto* optionsAnimator = optionsObject->AddComponent<engine::Animator>();
    optionsAnimator->SetController(animations::OptionsPanel());
    w.aniOption = optionsAnimator;
    engine::Image* column = ui.Picture(optionsObject, "Content", uiart::Card(120, 560, 60, uiart::kPanel), kCentre, {},
                                       {120, 560}, true);
    optionsObject->AddComponent<OptionsView>()->Wire(optionsAnimator, &column->Object());
    SceneObject* col = &column->Object();
    AnimatedButton* music = ui.IconButton(col, "Music", Icon::Music, Row(212, 560), {}, 92, [lobby] { lobby->OnClickBgm(); });
    w.bgm = &ui.Picture(&music->Object(), "MusicOff", uiart::IconPicture(Icon::Off), kCentre, {}, {70, 70})->Object();
    AnimatedButton* sound = ui.IconButton(col, "Sound", Icon::Sound, Row(106, 560), {}, 92, [lobby] { lobby->OnClickSfx(); });
    w.sfx = &ui.Picture(&sound->Object(), "SoundOff", uiart::IconPicture(Icon::Off), kCentre, {}, {70, 70})->Object();
    // The menu panels open from here too (built below, then bound).
    AnimatedButton* character = ui.IconButton(col, "CharacterButton", Icon::Character, Row(0, 560), {}, 92, {});
    AnimatedButton* course = ui.IconButton(col, "CourseButton", Icon::Course, Row(-106, 560), {}, 92, {});
    ui.IconButton(col, "Exit", Icon::Exit, Row(-212, 560), {}, 92, [lobby] { lobby->OnClickExit(); });
    column->Object().SetActive(false);

    // The menu panels and their shop, over the lobby.
    auto* shopObject = &ui.Fill(lobbyObject, "ShopPanel")->Object();
    auto* shop = shopObject->AddComponent<Shop>();
    auto menuPanel = [&](const char* name, const char* titleKey, const char* textKey, Icon icon, MenuPanel* (*add)(SceneObject*)) {
        SceneObject* panelObject = &ui.Fill(lobbyObject, name)->Object();
        MenuPanel* panel = add(panelObject);
        panel->SetShop(shop);
        panelObject->AddComponent<Dispatch>();
        panelObject->AddComponent<Modal>(lobby);
        // The shade takes no presses, so a tap beside the shop's card closes the shop.
        ui.Shade(panelObject, "Dim", Color{0.18f, 0.23f, 0.34f, 0.45f}, false);
        engine::Image* card = ui.Picture(panelObject, "Card", uiart::Card(600, 760, 48, uiart::kPanel), kCentre,
                                         {0, 40}, {600, 760}, true);
        ui.Words(&card->Object(), "Title", titleKey, Row(320, 760), {}, 560, 48, uiart::kInk,
                 engine::Text::Align::Center, true);
        ui.Picture(&card->Object(), "Picture", uiart::IconPicture(icon), Row(110, 760), {}, {260, 260});
        ui.Words(&card->Object(), "About", textKey, Row(-90, 760), {}, 560, 30, uiart::kInk);
        ui.WordButton(&card->Object(), "ShopButton", "0035", uiart::kViolet, Row(-200, 760), {}, {300, 92},
                      [panel] { panel->OnClickShop(); });
        ui.WordButton(&card->Object(), "BackButton", "0036", uiart::kTeal, Row(-310, 760), {}, {300, 92},
                      [panel, panelObject] {
                          panelObject->SetActive(false);
                          panel->OnClickBack();
                      });
        panelObject->SetActive(false);
        return panelObject;
    };
    SceneObject* characterPanel = menuPanel("CharacterPanel", "0033", "0037", Icon::Character,
                                            [](SceneObject* o) -> MenuPanel* { return o->AddComponent<Character>(); });
    SceneObject* coursePanel = menuPanel("StagePanel", "0034", "0038", Icon::Course,
                                         [](SceneObject* o) -> MenuPanel* { return o->AddComponent<Stage>(); });
    character->onClick().AddListener([characterPanel] { characterPanel->SetActive(true); });
    course->onClick().AddListener([coursePanel] { coursePanel->SetActive(true); });

    // The shop: above the menu panels; a tap outside its card closes it.
    shopObject->SetParent(lobbyObject, false);  // now the last child: drawn over the panels
    engine::Image* shopCard = ui.Picture(shopObject, "Card", uiart::Card(560, 560, 48, uiart::kWhite), kCentre, {0, 40},
                                         {560, 560}, true);
    ui.Words(&shopCard->Object(), "Title", "0035", Row(220, 560), {}, 520, 46, uiart::kInk, engine::Text::Align::Center,
             true);
    for (int n = 0; n < Lobby::kPanels; ++n) {
        const float x = (static_cast<float>(n) - 1.0f) * 160.0f;
        ui.Picture(&shopCard->Object(), "Icon", uiart::IconPicture(cards[n].icon), Row(60, 560, 0.5f + x / 560.0f), {},
                   {110, 110});
        ui.Words(&shopCard->Object(), "Name", cards[n].key, Row(-30, 560, 0.5f + x / 560.0f), {}, 160, 24, uiart::kInk);
    }
    ui.Words(&shopCard->Object(), "About", "0039", Row(-150, 560), {}, 520, 28, uiart::kMutedText);
    shopObject->SetActive(false);

    lobby->Wire(w);
}

engine::Image* BuildHint(Ui& ui, SceneObject* hint, const char* key) {
    ui.Picture(hint, "Hand", uiart::IconPicture(Icon::Hand), kCentre, {0, 40}, {150, 150});
    ui.Words(hint, "Words", key, kCentre, {0, -80}, 340, 40, uiart::kWhite, engine::Text::Align::Center, true);
    return nullptr;
}

GameUI* BuildRunScreen(Ui& ui, SceneObject* gameObject, Player* player) {
    auto* gameUI = gameObject->AddComponent<GameUI>();
    auto* touchImageL = ui.Add<engine::Image>(gameObject, "TouchL", kCentre, {}, {});
    touchImageL->anchorMin = {0, 0};
    touchImageL->anchorMax = {0.5f, 1};
    touchImageL->sizeDelta = {};
    auto* touchImageR = ui.Add<engine::Image>(gameObject, "TouchR", kCentre, {}, {});
    touchImageR->anchorMin = {0.5f, 0};
    touchImageR->anchorMax = {1, 1};
    touchImageR->sizeDelta = {};
    touchImageL->color = touchImageR->color = kClear;
    SceneObject* hintL = &ui.Fill(&touchImageL->Object(), "HintL")->Object();
    SceneObject* hintR = &ui.Fill(&touchImageR->Object(), "HintR")->Object();
    BuildHint(ui, hintL, "0020");
    BuildHint(ui, hintR, "0021");
    hintL->SetActive(false);
    hintR->SetActive(false);
    const Touch::Wiring touchWiring{hintL, hintR, touchImageL, touchImageR, player};
    touchImageL->Object().AddComponent<TouchL>()->Wire(touchWiring);
    touchImageR->Object().AddComponent<TouchR>()->Wire(touchWiring);
    touchImageL->Object().SetActive(false);
    touchImageR->Object().SetActive(false);

    engine::Text* score = ui.Label(gameObject, "Score", kTop, {0, -150}, 600, 120, uiart::kInk,
                                   engine::Text::Align::Center, true);
    engine::Image* groupPill = ui.Picture(gameObject, "GroupPill", uiart::Card(240, 60, 30, uiart::kPanel), kTop,
                                          {0, -244}, {240, 60});
    ui.Words(&groupPill->Object(), "GroupLabel", "0003", kCentre, {10, 2}, 150, 28, uiart::kMutedText,
             engine::Text::Align::Right, false, {1, 0.5f});
    engine::Text* group = ui.Label(&groupPill->Object(), "Group", kCentre, {22, 2}, 100, 32, uiart::kInk,
                                   engine::Text::Align::Left, true, {0, 0.5f});
    engine::Image* goldPill = ui.Picture(gameObject, "GoldPill", uiart::Card(220, 76, 38, uiart::kPanel), {1, 1},
                                         {-130, -66}, {220, 76});
    ui.Picture(&goldPill->Object(), "Coin", uiart::IconPicture(Icon::Coin), {0, 0.5f}, {42, 0}, {54, 54});
    engine::Text* gold = ui.Label(&goldPill->Object(), "Gold", {0, 0.5f}, {80, 2}, 130, 38, uiart::kInk,
                                  engine::Text::Align::Left, true, {0, 0.5f});
    engine::Image* track = ui.Picture(gameObject, "GaugeTrack", uiart::Card(540, 40, 20, Color{1, 1, 1, 0.7f}), kTop,
                                      {0, -312}, {540, 40});
    engine::Image* bar = ui.Picture(&track->Object(), "Gauge", uiart::Card(524, 26, 13, kWhite), kCentre, {0, 2},
                                    {524, 26});
    bar->filled = true;
    bar->fillMethod = engine::Image::FillMethod::Horizontal;
    bar->Object().AddComponent<GaugeTint>();
    engine::Text* record = ui.Badge(gameObject, "Record", "0022", uiart::kCoral, kTop, {0, -380}, {300, 64}, 34);
    gameUI->Wire(GameUI::Wiring{.record = &record->Object(),
                                .touchL = &touchImageL->Object(),
                                .touchR = &touchImageR->Object(),
                                .balance = bar,
                                .group = group,
                                .score = score,
                                .gold = gold});
    return gameUI;
}

void BuildResult(Ui& ui, SceneObject* resultObject, Player* player) {
    auto* result = resultObject->AddComponent<Result>();
    Result::Wiring w;
    w.player = player;
    ui.Shade(resultObject, "Dim", Color{0.18f, 0.23f, 0.34f, 0.3f}, false);
    constexpr float kCardH = 600;
    engine::Image* card = ui.Picture(resultObject, "Card", uiart::Card(620, 600, 56, uiart::kPanel), kTop, {0, -390},
                                     {620, kCardH});
    SceneObject* c = &card->Object();
    using A = engine::Text::Align;
    // Text slots in hierarchy order: 0 best label, 1 best, 2 group, 3 score, 4 new record,
    // 5 gold, 6 doubled gold, 7 and 8 captions, then the count-downs (9, 12) and their words.
    // The best-score pair is laid out from its anchor with the label's box to the left;
    // the anchor sits left of centre so the pair looks centred.
    ui.Words(c, "BestLabel", "0002", Row(-118, kCardH, 0.5f - 50.0f / 620.0f), {}, 200, 32, uiart::kMutedText, A::Right);
    ui.Label(c, "Best", Row(-118, kCardH, 0.5f - 50.0f / 620.0f), {}, 120, 40, uiart::kInk, A::Left, true);
    ui.Label(c, "Group", Row(-34, kCardH), {14, 0}, 100, 38, uiart::kInk, A::Left, true, {0, 0.5f});
    ui.Label(c, "Score", Row(150, kCardH), {}, 560, 132, uiart::kInk, A::Center, true);
    ui.Badge(c, "NewRecord", "0022", uiart::kCoral, Row(44, kCardH), {}, {280, 60}, 32);
    w.icon = ui.Picture(c, "GoldIcon", uiart::IconPicture(Icon::Coin), Row(-200, kCardH), {}, {56, 56});
    ui.Label(c, "Gold", Row(-200, kCardH), {}, 240, 44, uiart::kInk, A::Left, true);
    ui.Badge(c, "Double", nullptr, uiart::kTeal, Row(-200, kCardH), {196, 0}, {88, 52}, 32)->SetText("x2");
    ui.Words(c, "ScoreCaption", "0023", Row(246, kCardH), {}, 400, 30, uiart::kMutedText);
    ui.Words(c, "GroupCaption", "0003", Row(-34, kCardH), {-14, 0}, 200, 32, uiart::kMutedText, A::Right, false,
             {1, 0.5f});

    for (int n = 0; n < 2; ++n) {
        const bool second = n == 1;
        auto* holder = ui.Add<engine::Panel>(resultObject, second ? "SecondHolder" : "ContinueHolder", kCentre,
                                             {second ? 250.0f : 0.0f, -300}, {240, 240});
        AnimatedButton* button = ui.Button(&holder->Object(), second ? "Second" : "Continue",
                                           uiart::Disc(second ? uiart::kViolet : uiart::kTeal), kCentre, {}, {220, 220},
                                           second ? std::function<void()>{} : [result] { result->OnClickContinue(); });
        engine::Image* ring = ui.Picture(&button->Object(), "Ring", uiart::Ring(uiart::kGold, 0.12f), kCentre, {},
                                         {252, 252});
        ring->filled = true;
        ring->fillMethod = engine::Image::FillMethod::Radial360;
        ui.Label(&button->Object(), "Count", kCentre, {0, 16}, 200, 100, uiart::kWhite, A::Center, true);
        if (!second) {
            ui.Words(&button->Object(), "Words", "0024", kCentre, {0, -62}, 200, 28, uiart::kWhite, A::Center, true);
            ui.Words(resultObject, "Restart", "0025", kBottom, {0, 150}, 600, 40, uiart::kInk, A::Center, true)
                ->Object()
                .AddComponent<Pulse>();
        }
        w.buttons[static_cast<std::size_t>(n)] = button;
        w.rts[static_cast<std::size_t>(n)] = holder;
        w.borders[static_cast<std::size_t>(n)] = ring;
    }
    // A waiting indicator the screen keeps hidden.
    engine::Image* waiting = ui.Picture(resultObject, "Waiting", uiart::Ring(uiart::kInk, 0.2f), kCentre, {0, -300},
                                        {80, 80});
    w.animator = waiting->Object().AddComponent<engine::Animator>();
    w.animator->SetController(animations::Button());
    waiting->Object().SetActive(false);
    result->Wire(w);
}

void BuildMessageBox(Ui& ui, SceneObject* boxObject) {
    auto* box = boxObject->AddComponent<MessageBox>();
    ui.Shade(boxObject, "Dim", Color{0.18f, 0.23f, 0.34f, 0.5f}, true);
    engine::Image* card = ui.Picture(boxObject, "Card", uiart::Card(560, 420, 48, uiart::kWhite), kCentre, {0, 40},
                                     {560, 420}, true);
    engine::Text* text = ui.Label(&card->Object(), "Message", kCentre, {0, 60}, 520, 36, uiart::kInk,
                                  engine::Text::Align::Center, true);
    AnimatedButton* ok = ui.WordButton(&card->Object(), "OK", "0015", uiart::kTeal, kCentre, {139, -153}, {240, 96},
                                       [box] { box->OnClickOk(); });
    AnimatedButton* cancel = ui.WordButton(&card->Object(), "Cancel", "0016", uiart::kMutedText, kCentre,
                                           {-139, -153}, {240, 96}, [box] { box->OnClickCancel(); });
    ok->Object().SetActive(false);
    cancel->Object().SetActive(false);
    box->Wire(MessageBox::Wiring{.ok = &ok->Object(),
                                 .okTransform = ok->Object().GetComponent<engine::Image>(),
                                 .cancel = &cancel->Object(),
                                 .cancelTransform = cancel->Object().GetComponent<engine::Image>(),
                                 .textMessage = text});
    boxObject->SetActive(false);
}

void BuildLeaderboard(Ui& ui, SceneObject* holder) {
    auto* board = holder->AddComponent<Leaderboard>();
    Leaderboard::Wiring w;
    SceneObject* screen = &ui.Fill(holder, "Screen")->Object();
    w.screen = screen;
    ui.Shade(screen, "Dim", Color{0.18f, 0.23f, 0.34f, 0.5f}, true);
    constexpr float kCardH = 960;
    engine::Image* card = ui.Picture(screen, "Card", uiart::Card(620, 960, 56, uiart::kWhite), kCentre, {0, 20},
                                     {620, kCardH}, true);
    SceneObject* c = &card->Object();
    ui.Picture(c, "Trophy", uiart::IconPicture(Icon::Trophy), Row(400, kCardH), {}, {96, 96});
    ui.Words(c, "Title", "0026", Row(320, kCardH), {}, 560, 44, uiart::kInk, engine::Text::Align::Center, true);
    using A = engine::Text::Align;
    for (int i = 0; i < Leaderboard::kRows; ++i) {
        const float y = 240.0f - 56.0f * static_cast<float>(i);
        auto* rowObject = &ui.Add<engine::Panel>(c, "Row", Row(y, kCardH), {}, {560, 52})->Object();
        Leaderboard::Row& row = w.rows[static_cast<std::size_t>(i)];
        row.object = rowObject;
        const Color ink = i == 0 ? Color::Hex(0xE39A1E) : uiart::kInk;
        row.rank = ui.Label(rowObject, "Rank", {0, 0.5f}, {20, 0}, 60, 32, ink, A::Left, true, {0, 0.5f});
        row.score = ui.Label(rowObject, "Score", kCentre, {-30, 0}, 200, 34, ink, A::Right, true, {0.5f, 0.5f});
        row.date = ui.Label(rowObject, "Date", {1, 0.5f}, {-20, 0}, 200, 26, uiart::kMutedText, A::Right, false,
                            {1, 0.5f});
    }
    w.empty = &ui.Words(c, "Empty", "0027", Row(100, kCardH), {}, 560, 34, uiart::kMutedText)->Object();
    ui.WordButton(c, "Close", "0028", uiart::kTeal, Row(-390, kCardH), {}, {280, 92}, [board] { board->OnClickClose(); });
    board->Wire(w);
    screen->SetActive(false);
}

}  // namespace

BuiltScreens BuildScreens(engine::Scene& scene, Player* player, EffectManager* effects) {
    Ui ui(scene);
    SceneObject* canvasObject = scene.CreateObject("Canvas");
    canvasObject->SetTag("Canvas");
    canvasObject->AddComponent<engine::Canvas>()->referenceSize = kReferenceScreen;

    // Children 0 to 2: the screens in menu-state order; 3: the message box.
    SceneObject* lobbyObject = &ui.Fill(canvasObject, "Lobby")->Object();
    SceneObject* gameObject = &ui.Fill(canvasObject, "Game")->Object();
    SceneObject* resultObject = &ui.Fill(canvasObject, "Result")->Object();
    SceneObject* boxObject = &ui.Fill(canvasObject, "MessageBox")->Object();
    SceneObject* boardObject = &ui.Fill(canvasObject, "Leaderboard")->Object();

    auto* lobby = lobbyObject->AddComponent<Lobby>();
    BuildLobby(ui, lobbyObject, lobby, player, effects);
    BuiltScreens built;
    built.gameUI = BuildRunScreen(ui, gameObject, player);
    BuildResult(ui, resultObject, player);
    BuildMessageBox(ui, boxObject);
    BuildLeaderboard(ui, boardObject);

    // Every screen starts hidden; the game manager shows the lobby at creation.
    for (SceneObject* o : {lobbyObject, gameObject, resultObject}) o->SetActive(false);
    built.menuObjs = {lobbyObject, gameObject, resultObject};
    return built;
}

void BuildSplashCanvas(engine::Scene& scene) {
    Ui ui(scene);
    SceneObject* canvasObject = scene.CreateObject("Canvas");
    canvasObject->AddComponent<engine::Canvas>()->referenceSize = kReferenceScreen;
    auto* title = ui.Add<engine::Text>(canvasObject, "Title", kCentre, {0, 120}, {600, 120 * 1.4f});
    title->fontSize = 120;
    title->SetText(kTitle);
    title->bold = true;
    auto* loading = ui.Add<engine::Text>(canvasObject, "Loading", kBottom, {0, 200}, {600, 36 * 1.4f});
    loading->fontSize = 36;
    canvasObject->AddComponent<Logo>()->SetText(loading);
    canvasObject->AddComponent<Loading>();
}

}  // namespace brimlet
