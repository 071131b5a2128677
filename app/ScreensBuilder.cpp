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
constexpr Color kNoticeFill = Color::Hex(0x9E2A3A);  // the storage notice's pill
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
    // A picture.
    struct PictureDesc {
        const char* name = "Picture";
        const engine::Sprite* sprite = nullptr;
        Vector2 anchor = kCentre;  // in the parent, 0 to 1
        Vector2 offset{};          // from the anchor
        Vector2 size{};
        bool takesPresses = false;
    };
    engine::Image* Picture(SceneObject* parent, const PictureDesc& d) {
        auto* image = Add<engine::Image>(parent, d.name, d.anchor, d.offset, d.size);
        image->sprite = d.sprite;
        image->color = kWhite;
        image->raycastTarget = d.takesPresses;
        return image;
    }
    // A text: one the code writes, or with a key the words of the texts table in the player's language.
    struct TextDesc {
        const char* name = "Text";
        const char* key = nullptr;  // entry of the texts table; none: the code sets the text
        Vector2 anchor = kCentre;   // in the parent, 0 to 1
        Vector2 offset{};           // from the anchor
        float width = 0;            // the height follows the font size
        float size = 0;             // font size
        Color color = uiart::kInk;
        engine::Text::Align align = engine::Text::Align::Center;
        bool bold = false;
        Vector2 pivot = kCentre;
    };
    engine::Text* Label(SceneObject* parent, const TextDesc& d) {
        auto* t = Add<engine::Text>(parent, d.name, d.anchor, d.offset, {d.width, d.size * 1.3f}, d.pivot);
        t->fontSize = d.size;
        t->color = d.color;
        t->align = d.align;
        t->bold = d.bold;
        if (d.key) t->Object().AddComponent<LocalizedText>(d.key);
        return t;
    }
    // A picture that takes presses and clicks its handlers a moment after the press.
    AnimatedButton* Button(SceneObject* parent, PictureDesc d, std::function<void()> onClick) {
        d.takesPresses = true;
        engine::Image* image = Picture(parent, d);
        image->Object().AddComponent<engine::Animator>()->SetController(animations::Button());
        auto* button = image->Object().AddComponent<AnimatedButton>();
        button->SetZoom(true);
        if (onClick) button->onClick().AddListener(std::move(onClick));
        return button;
    }
    // A round white button with an icon on it.
    struct IconButtonDesc {
        const char* name = "IconButton";
        Icon icon{};
        Vector2 anchor = kCentre;  // in the parent, 0 to 1
        Vector2 offset{};          // from the anchor
        float size = 0;            // across
    };
    AnimatedButton* IconButton(SceneObject* parent, const IconButtonDesc& d, std::function<void()> onClick) {
        AnimatedButton* b = Button(parent,
                                   {.name = d.name, .sprite = uiart::Disc(uiart::kWhite), .anchor = d.anchor,
                                    .offset = d.offset, .size = {d.size, d.size}},
                                   std::move(onClick));
        Picture(&b->Object(), {.name = "Icon", .sprite = uiart::IconPicture(d.icon), .offset = {0, 3},
                               .size = {d.size * 0.6f, d.size * 0.6f}});
        return b;
    }
    // A pill in one colour with a white word on it: a button's or a badge's.
    struct PillDesc {
        const char* name = "Pill";
        const char* key = nullptr;  // entry of the texts table; none: the code sets the word
        Color fill = kWhite;
        Vector2 anchor = kCentre;  // in the parent, 0 to 1
        Vector2 offset{};          // from the anchor
        Vector2 size{};
        float textSize = 34;  // font size
    };
    AnimatedButton* WordButton(SceneObject* parent, const PillDesc& d, std::function<void()> onClick) {
        AnimatedButton* b = Button(parent, Pill(d), std::move(onClick));
        Label(&b->Object(), {.name = "Label", .key = d.key, .offset = {0, 4}, .width = d.size.x - 20.0f,
                             .size = d.textSize, .color = uiart::kWhite, .bold = true});
        return b;
    }
    // A badge: the pill picture and its word on one object, so the two show and hide together.
    engine::Text* Badge(SceneObject* parent, const PillDesc& d) {
        engine::Image* pill = Picture(parent, Pill(d));
        auto* t = pill->Object().AddComponent<engine::Text>();
        t->anchorMin = t->anchorMax = d.anchor;
        t->anchoredPosition = d.offset;
        t->sizeDelta = d.size;
        t->fontSize = d.textSize;
        t->color = uiart::kWhite;
        t->bold = true;
        if (d.key) pill->Object().AddComponent<LocalizedText>(d.key);
        return t;
    }

private:
    static PictureDesc Pill(const PillDesc& d) {
        const auto w = static_cast<int>(d.size.x), h = static_cast<int>(d.size.y);
        return {.name = d.name, .sprite = uiart::Card(w, h, static_cast<int>(d.size.y * 0.5f), d.fill),
                .anchor = d.anchor, .offset = d.offset, .size = d.size};
    }

    engine::Scene& m_scene;
};

// Anchor height inside a parent of `height` for a row `y` units above its centre.
Vector2 Row(float y, float height, float x = 0.5f) { return {x, 0.5f + y / height}; }

void BuildLobby(Ui& ui, SceneObject* lobbyObject, Lobby* lobby, Player* player, EffectManager* effects) {
    Lobby::Wiring w;
    w.player = player;
    w.effectManager = effects;

    // Gold in hand, top left.
    engine::Image* goldPill = ui.Picture(lobbyObject, {.name = "GoldPill",
                                                       .sprite = uiart::Card(250, 80, 40, uiart::kPanel),
                                                       .anchor = {0, 1}, .offset = {150, -70}, .size = {250, 80}});
    ui.Picture(&goldPill->Object(), {.name = "Coin", .sprite = uiart::IconPicture(Icon::Coin), .anchor = {0, 0.5f},
                                     .offset = {44, 0}, .size = {58, 58}});
    w.gold = ui.Label(&goldPill->Object(), {.name = "Gold", .anchor = {0, 0.5f}, .offset = {84, 2}, .width = 160,
                                            .size = 40, .align = engine::Text::Align::Left, .bold = true,
                                            .pivot = {0, 0.5f}});

    // The best record, top centre.
    ui.Label(lobbyObject, {.name = "BestLabel", .key = "0002", .anchor = kTop, .offset = {0, -176}, .width = 400,
                           .size = 34});
    w.score = ui.Label(lobbyObject, {.name = "Best", .anchor = kTop, .offset = {0, -256}, .width = 600, .size = 112,
                                     .bold = true});
    engine::Image* groupPill = ui.Picture(lobbyObject, {.name = "GroupPill",
                                                        .sprite = uiart::Card(240, 62, 31, uiart::kPanel),
                                                        .anchor = kTop, .offset = {0, -344}, .size = {240, 62}});
    ui.Label(&groupPill->Object(), {.name = "GroupLabel", .key = "0003", .offset = {10, 2}, .width = 150, .size = 30,
                                    .color = uiart::kMutedText, .align = engine::Text::Align::Right,
                                    .pivot = {1, 0.5f}});
    w.group = ui.Label(&groupPill->Object(), {.name = "Group", .offset = {22, 2}, .width = 100, .size = 34,
                                              .align = engine::Text::Align::Left, .bold = true, .pivot = {0, 0.5f}});

    // When progress cannot be kept: a notice in the clear band between the
    // group and the upgrades, above the cards and the character, white on
    // a dark red (over 7:1).
    engine::Text* notice = ui.Badge(lobbyObject, {.name = "StorageNotice", .key = "0040", .fill = kNoticeFill,
                                                  .anchor = kTop, .offset = {0, -452}, .size = {640, 100},
                                                  .textSize = 27});
    notice->Object().SetActive(false);
    w.storageNotice = &notice->Object();

    // The three upgrades, side by side in the lower half. Each card is its own buy button.
    constexpr float kCardW = 216, kCardH = 244;
    ui.Label(lobbyObject, {.name = "UpgradesLabel", .key = "0032", .anchor = kBottom, .offset = {0, 714}, .width = 600,
                           .size = 30});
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
        AnimatedButton* button = ui.Button(lobbyObject, {.name = c.name, .sprite = w.sprites[0], .anchor = kBottom,
                                                         .offset = {(static_cast<float>(n) - 1.0f) * 228.0f, 570},
                                                         .size = {kCardW, kCardH}}, [lobby, buy] { (lobby->*buy)(); });
        SceneObject* card = &button->Object();
        // Child order matters: texts 0 name, 1 level, 2 price; child 3 the coin before the price.
        ui.Label(card, {.name = "Name", .key = c.key, .anchor = Row(10, kCardH), .width = kCardW - 16, .size = 28,
                        .bold = true});
        ui.Label(card, {.name = "Level", .anchor = Row(-32, kCardH), .offset = {4, 0}, .width = 80, .size = 32,
                        .align = engine::Text::Align::Left, .bold = true, .pivot = {0, 0.5f}});
        ui.Label(card, {.name = "Price", .offset = {80, -70}, .width = 96, .size = 32,
                        .align = engine::Text::Align::Left, .bold = true});
        ui.Picture(card, {.name = "Coin", .sprite = uiart::IconPicture(Icon::Coin), .offset = {0, -70},
                          .size = {44, 44}});
        ui.Picture(card, {.name = "Icon", .sprite = uiart::IconPicture(c.icon), .anchor = Row(68, kCardH),
                          .size = {80, 80}});
        ui.Label(card, {.name = "LevelLabel", .key = "0009", .anchor = Row(-32, kCardH), .offset = {-4, 0}, .width = 80,
                        .size = 28, .align = engine::Text::Align::Right, .pivot = {1, 0.5f}});
        w.buttons[static_cast<std::size_t>(n)] = button;
        w.panels[static_cast<std::size_t>(n)] = card->GetComponent<engine::Image>();
    }

    // Tap to start, and the ranking and link buttons beneath it.
    engine::Text* start = ui.Label(lobbyObject, {.name = "TapToStart", .key = "0001", .anchor = kBottom,
                                                 .offset = {0, 118}, .width = 400, .size = 44, .bold = true});
    start->Object().AddComponent<Pulse>();
    ui.IconButton(lobbyObject, {.name = "Ranking", .icon = Icon::Trophy, .anchor = kBottom, .offset = {-260, 140},
                                .size = 104}, [lobby] { lobby->OnClickRanking(); });
    ui.Label(lobbyObject, {.name = "RankingLabel", .key = "0011", .anchor = kBottom, .offset = {-260, 68}, .width = 180,
                           .size = 26});
    ui.IconButton(lobbyObject, {.name = "Link", .icon = Icon::Link, .anchor = kBottom, .offset = {260, 140},
                                .size = 104}, [lobby] { lobby->OnClickGoogle(); });
    ui.Label(lobbyObject, {.name = "LinkLabel", .key = "0029", .anchor = kBottom, .offset = {260, 68}, .width = 180,
                           .size = 26});

    // Options: the gear opens a column of switches under it.
    ui.IconButton(lobbyObject, {.name = "Options", .icon = Icon::Gear, .anchor = {1, 1}, .offset = {-70, -70},
                                .size = 100}, [lobby] { lobby->OnClickOption(); });
    auto* optionsObject = &ui.Add<engine::Panel>(lobbyObject, "OptionsPanel", {1, 1}, {-70, -420}, {120, 560})->Object();
    auto* optionsAnimator = optionsObject->AddComponent<engine::Animator>();
    optionsAnimator->SetController(animations::OptionsPanel());
    w.aniOption = optionsAnimator;
    engine::Image* column = ui.Picture(optionsObject, {.name = "Content",
                                                       .sprite = uiart::Card(120, 560, 60, uiart::kPanel),
                                                       .size = {120, 560}, .takesPresses = true});
    optionsObject->AddComponent<OptionsView>()->Wire(optionsAnimator, &column->Object());
    SceneObject* col = &column->Object();
    AnimatedButton* music = ui.IconButton(col, {.name = "Music", .icon = Icon::Music, .anchor = Row(212, 560),
                                                .size = 92}, [lobby] { lobby->OnClickBgm(); });
    w.bgm = &ui.Picture(&music->Object(), {.name = "MusicOff", .sprite = uiart::IconPicture(Icon::Off),
                                           .size = {70, 70}})->Object();
    AnimatedButton* sound = ui.IconButton(col, {.name = "Sound", .icon = Icon::Sound, .anchor = Row(106, 560),
                                                .size = 92}, [lobby] { lobby->OnClickSfx(); });
    w.sfx = &ui.Picture(&sound->Object(), {.name = "SoundOff", .sprite = uiart::IconPicture(Icon::Off),
                                           .size = {70, 70}})->Object();
    // The menu panels open from here too (built below, then bound).
    AnimatedButton* character = ui.IconButton(col, {.name = "CharacterButton", .icon = Icon::Character,
                                                    .anchor = Row(0, 560), .size = 92}, {});
    AnimatedButton* course = ui.IconButton(col, {.name = "CourseButton", .icon = Icon::Course, .anchor = Row(-106, 560),
                                                 .size = 92}, {});
    ui.IconButton(col, {.name = "Exit", .icon = Icon::Exit, .anchor = Row(-212, 560), .size = 92},
                       [lobby] { lobby->OnClickExit(); });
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
        engine::Image* card = ui.Picture(panelObject, {.name = "Card",
                                                       .sprite = uiart::Card(600, 760, 48, uiart::kPanel),
                                                       .offset = {0, 40}, .size = {600, 760}, .takesPresses = true});
        ui.Label(&card->Object(), {.name = "Title", .key = titleKey, .anchor = Row(320, 760), .width = 560, .size = 48,
                                   .bold = true});
        ui.Picture(&card->Object(), {.name = "Picture", .sprite = uiart::IconPicture(icon), .anchor = Row(110, 760),
                                     .size = {260, 260}});
        ui.Label(&card->Object(), {.name = "About", .key = textKey, .anchor = Row(-90, 760), .width = 560, .size = 30});
        ui.WordButton(&card->Object(), {.name = "ShopButton", .key = "0035", .fill = uiart::kViolet,
                                        .anchor = Row(-200, 760), .size = {300, 92}},
                                       [panel] { panel->OnClickShop(); });
        ui.WordButton(&card->Object(), {.name = "BackButton", .key = "0036", .fill = uiart::kTeal,
                                        .anchor = Row(-310, 760), .size = {300, 92}},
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
    engine::Image* shopCard = ui.Picture(shopObject, {.name = "Card",
                                                      .sprite = uiart::Card(560, 560, 48, uiart::kWhite),
                                                      .offset = {0, 40}, .size = {560, 560}, .takesPresses = true});
    ui.Label(&shopCard->Object(), {.name = "Title", .key = "0035", .anchor = Row(220, 560), .width = 520, .size = 46,
                                   .bold = true});
    for (int n = 0; n < Lobby::kPanels; ++n) {
        const float x = (static_cast<float>(n) - 1.0f) * 160.0f;
        ui.Picture(&shopCard->Object(), {.name = "Icon", .sprite = uiart::IconPicture(cards[n].icon),
                                         .anchor = Row(60, 560, 0.5f + x / 560.0f), .size = {110, 110}});
        ui.Label(&shopCard->Object(), {.name = "Name", .key = cards[n].key, .anchor = Row(-30, 560, 0.5f + x / 560.0f),
                                       .width = 160, .size = 24});
    }
    ui.Label(&shopCard->Object(), {.name = "About", .key = "0039", .anchor = Row(-150, 560), .width = 520, .size = 28,
                                   .color = uiart::kMutedText});
    shopObject->SetActive(false);

    lobby->Wire(w);
}

engine::Image* BuildHint(Ui& ui, SceneObject* hint, const char* key) {
    ui.Picture(hint, {.name = "Hand", .sprite = uiart::IconPicture(Icon::Hand), .offset = {0, 40}, .size = {150, 150}});
    ui.Label(hint, {.name = "Words", .key = key, .offset = {0, -80}, .width = 340, .size = 40, .color = uiart::kWhite,
                    .bold = true});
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

    engine::Text* score = ui.Label(gameObject, {.name = "Score", .anchor = kTop, .offset = {0, -150}, .width = 600,
                                                .size = 120, .bold = true});
    engine::Image* groupPill = ui.Picture(gameObject, {.name = "GroupPill",
                                                       .sprite = uiart::Card(240, 60, 30, uiart::kPanel),
                                                       .anchor = kTop, .offset = {0, -244}, .size = {240, 60}});
    ui.Label(&groupPill->Object(), {.name = "GroupLabel", .key = "0003", .offset = {10, 2}, .width = 150, .size = 28,
                                    .color = uiart::kMutedText, .align = engine::Text::Align::Right,
                                    .pivot = {1, 0.5f}});
    engine::Text* group = ui.Label(&groupPill->Object(), {.name = "Group", .offset = {22, 2}, .width = 100, .size = 32,
                                                          .align = engine::Text::Align::Left, .bold = true,
                                                          .pivot = {0, 0.5f}});
    engine::Image* goldPill = ui.Picture(gameObject, {.name = "GoldPill",
                                                      .sprite = uiart::Card(220, 76, 38, uiart::kPanel),
                                                      .anchor = {1, 1}, .offset = {-130, -66}, .size = {220, 76}});
    ui.Picture(&goldPill->Object(), {.name = "Coin", .sprite = uiart::IconPicture(Icon::Coin), .anchor = {0, 0.5f},
                                     .offset = {42, 0}, .size = {54, 54}});
    engine::Text* gold = ui.Label(&goldPill->Object(), {.name = "Gold", .anchor = {0, 0.5f}, .offset = {80, 2},
                                                        .width = 130, .size = 38, .align = engine::Text::Align::Left,
                                                        .bold = true, .pivot = {0, 0.5f}});
    engine::Image* track = ui.Picture(gameObject, {.name = "GaugeTrack",
                                                   .sprite = uiart::Card(540, 40, 20, Color{1, 1, 1, 0.7f}),
                                                   .anchor = kTop, .offset = {0, -312}, .size = {540, 40}});
    engine::Image* bar = ui.Picture(&track->Object(), {.name = "Gauge", .sprite = uiart::Card(524, 26, 13, kWhite),
                                                       .offset = {0, 2}, .size = {524, 26}});
    bar->filled = true;
    bar->fillMethod = engine::Image::FillMethod::Horizontal;
    bar->Object().AddComponent<GaugeTint>();
    engine::Text* record = ui.Badge(gameObject, {.name = "Record", .key = "0022", .fill = uiart::kCoral, .anchor = kTop,
                                                 .offset = {0, -380}, .size = {300, 64}});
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
    engine::Image* card = ui.Picture(resultObject, {.name = "Card", .sprite = uiart::Card(620, 600, 56, uiart::kPanel),
                                                    .anchor = kTop, .offset = {0, -390}, .size = {620, kCardH}});
    SceneObject* c = &card->Object();
    using A = engine::Text::Align;
    // Text slots in hierarchy order: 0 best label, 1 best, 2 group, 3 score, 4 new record,
    // 5 gold, 6 doubled gold, 7 and 8 captions, then the count-downs (9, 12) and their words.
    // The best-score pair is laid out from its anchor with the label's box to the left;
    // the anchor sits left of centre so the pair looks centred.
    ui.Label(c, {.name = "BestLabel", .key = "0002", .anchor = Row(-118, kCardH, 0.5f - 50.0f / 620.0f), .width = 200,
                 .size = 32, .color = uiart::kMutedText, .align = A::Right});
    ui.Label(c, {.name = "Best", .anchor = Row(-118, kCardH, 0.5f - 50.0f / 620.0f), .width = 120, .size = 40,
                 .align = A::Left, .bold = true});
    ui.Label(c, {.name = "Group", .anchor = Row(-34, kCardH), .offset = {14, 0}, .width = 100, .size = 38,
                 .align = A::Left, .bold = true, .pivot = {0, 0.5f}});
    ui.Label(c, {.name = "Score", .anchor = Row(150, kCardH), .width = 560, .size = 132, .bold = true});
    ui.Badge(c, {.name = "NewRecord", .key = "0022", .fill = uiart::kCoral, .anchor = Row(44, kCardH),
                 .size = {280, 60}, .textSize = 32});
    w.icon = ui.Picture(c, {.name = "GoldIcon", .sprite = uiart::IconPicture(Icon::Coin), .anchor = Row(-200, kCardH),
                            .size = {56, 56}});
    ui.Label(c, {.name = "Gold", .anchor = Row(-200, kCardH), .width = 240, .size = 44, .align = A::Left,
                 .bold = true});
    ui.Badge(c, {.name = "Double", .fill = uiart::kTeal, .anchor = Row(-200, kCardH), .offset = {196, 0},
                 .size = {88, 52}, .textSize = 32})
        ->SetText("x2");
    ui.Label(c, {.name = "ScoreCaption", .key = "0023", .anchor = Row(246, kCardH), .width = 400, .size = 30,
                 .color = uiart::kMutedText});
    ui.Label(c, {.name = "GroupCaption", .key = "0003", .anchor = Row(-34, kCardH), .offset = {-14, 0}, .width = 200,
                 .size = 32, .color = uiart::kMutedText, .align = A::Right, .pivot = {1, 0.5f}});

    for (int n = 0; n < 2; ++n) {
        const bool second = n == 1;
        auto* holder = ui.Add<engine::Panel>(resultObject, second ? "SecondHolder" : "ContinueHolder", kCentre,
                                             {second ? 250.0f : 0.0f, -300}, {240, 240});
        AnimatedButton* button =
            ui.Button(&holder->Object(),
                      {.name = second ? "Second" : "Continue",
                       .sprite = uiart::Disc(second ? uiart::kViolet : uiart::kTeal),
                       .size = {220, 220}},
                      second ? std::function<void()>{} : [result] { result->OnClickContinue(); });
        engine::Image* ring = ui.Picture(&button->Object(), {.name = "Ring", .sprite = uiart::Ring(uiart::kGold, 0.12f),
                                                             .size = {252, 252}});
        ring->filled = true;
        ring->fillMethod = engine::Image::FillMethod::Radial360;
        ui.Label(&button->Object(), {.name = "Count", .offset = {0, 16}, .width = 200, .size = 100,
                                     .color = uiart::kWhite, .bold = true});
        if (!second) {
            ui.Label(&button->Object(), {.name = "Words", .key = "0024", .offset = {0, -62}, .width = 200, .size = 28,
                                         .color = uiart::kWhite, .bold = true});
            ui.Label(resultObject, {.name = "Restart", .key = "0025", .anchor = kBottom, .offset = {0, 150},
                                    .width = 600, .size = 40, .bold = true})
                ->Object()
                .AddComponent<Pulse>();
        }
        w.buttons[static_cast<std::size_t>(n)] = button;
        w.rts[static_cast<std::size_t>(n)] = holder;
        w.borders[static_cast<std::size_t>(n)] = ring;
    }
    // A waiting indicator the screen keeps hidden.
    engine::Image* waiting = ui.Picture(resultObject, {.name = "Waiting", .sprite = uiart::Ring(uiart::kInk, 0.2f),
                                                       .offset = {0, -300}, .size = {80, 80}});
    w.animator = waiting->Object().AddComponent<engine::Animator>();
    w.animator->SetController(animations::Button());
    waiting->Object().SetActive(false);
    result->Wire(w);
}

void BuildMessageBox(Ui& ui, SceneObject* boxObject) {
    auto* box = boxObject->AddComponent<MessageBox>();
    ui.Shade(boxObject, "Dim", Color{0.18f, 0.23f, 0.34f, 0.5f}, true);
    engine::Image* card = ui.Picture(boxObject, {.name = "Card", .sprite = uiart::Card(560, 420, 48, uiart::kWhite),
                                                 .offset = {0, 40}, .size = {560, 420}, .takesPresses = true});
    engine::Text* text = ui.Label(&card->Object(), {.name = "Message", .offset = {0, 60}, .width = 520, .size = 36,
                                                    .bold = true});
    AnimatedButton* ok = ui.WordButton(&card->Object(), {.name = "OK", .key = "0015", .fill = uiart::kTeal,
                                                         .offset = {139, -153}, .size = {240, 96}},
                                                        [box] { box->OnClickOk(); });
    AnimatedButton* cancel = ui.WordButton(&card->Object(), {.name = "Cancel", .key = "0016", .fill = uiart::kMutedText,
                                                             .offset = {-139, -153}, .size = {240, 96}},
                                                            [box] { box->OnClickCancel(); });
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
    constexpr float kCardW = 640, kCardH = 1160;
    engine::Image* card = ui.Picture(screen, {.name = "Card", .sprite = uiart::Card(640, 1160, 56, uiart::kWhite),
                                              .size = {kCardW, kCardH}, .takesPresses = true});
    SceneObject* c = &card->Object();
    ui.Picture(c, {.name = "Trophy", .sprite = uiart::IconPicture(Icon::Trophy), .anchor = Row(515, kCardH),
                   .size = {72, 72}});
    ui.Label(c, {.name = "Title", .key = "0026", .anchor = Row(450, kCardH), .width = 560, .size = 44, .bold = true});
    using A = engine::Text::Align;

    // The player's display name and the button that draws another.
    // Names are drawn in the regular face, the one that carries their letters in the browser.
    w.name = ui.Label(c, {.name = "Name", .anchor = Row(388, kCardH, 0), .offset = {40, 0}, .width = 390, .size = 30,
                          .align = A::Left, .pivot = {0, 0.5f}});
    w.reroll = &ui.WordButton(c, {.name = "Reroll", .key = "0109", .fill = uiart::kTeal,
                                  .anchor = Row(388, kCardH, 1), .offset = {-115, 0}, .size = {190, 64},
                                  .textSize = 26},
                              [board] { board->OnClickReroll(); })
                    ->Object();
    // Which board the list is, and the switch to the other.
    w.period = ui.Label(c, {.name = "Period", .anchor = Row(322, kCardH, 0), .offset = {40, 0}, .width = 390,
                            .size = 30, .color = uiart::kMutedText, .align = A::Left, .bold = true,
                            .pivot = {0, 0.5f}});
    AnimatedButton* period = ui.WordButton(c, {.name = "PeriodSwitch", .fill = uiart::kMutedText,
                                               .anchor = Row(322, kCardH, 1), .offset = {-115, 0}, .size = {190, 64},
                                               .textSize = 26},
                                           [board] { board->OnClickPeriod(); });
    w.periodSwitch = &period->Object();
    w.periodButton = period->Object().Children().empty() ? nullptr
                                                         : period->Object().Children().front()->GetComponent<engine::Text>();

    // One line of a board: rank, name (or date), score, and a button to watch its run.
    const auto makeRow = [&](float y, float height, float textSize, int index, bool around) {
        auto* rowObject = &ui.Add<engine::Panel>(c, around ? "AroundRow" : "Row", Row(y, kCardH), {}, {580, height})
                               ->Object();
        Leaderboard::Row row;
        row.object = rowObject;
        row.mine = &ui.Picture(rowObject, {.name = "Mine",
                                           .sprite = uiart::Card(580, static_cast<int>(height) - 4,
                                                                 static_cast<int>(height / 2) - 2, Color::Hex(0xDDF3F1)),
                                           .size = {580, height - 4}})
                        ->Object();
        const Color ink = !around && index == 0 ? Color::Hex(0xE39A1E) : uiart::kInk;
        row.rank = ui.Label(rowObject, {.name = "Rank", .anchor = {0, 0.5f}, .offset = {14, 0}, .width = 70,
                                        .size = textSize, .color = ink, .align = A::Left, .bold = true,
                                        .pivot = {0, 0.5f}});
        row.name = ui.Label(rowObject, {.name = "Name", .anchor = {0, 0.5f}, .offset = {88, 0}, .width = 270,
                                        .size = textSize * 0.8f, .color = uiart::kInk, .align = A::Left,
                                        .pivot = {0, 0.5f}});
        row.score = ui.Label(rowObject, {.name = "Score", .anchor = {1, 0.5f}, .offset = {-112, 0}, .width = 130,
                                         .size = textSize, .color = ink, .align = A::Right, .bold = true,
                                         .pivot = {1, 0.5f}});
        row.watch = &ui.WordButton(rowObject, {.name = "Watch", .key = "0110", .fill = uiart::kTeal,
                                               .anchor = {1, 0.5f}, .offset = {-54, 0}, .size = {96, height - 10},
                                               .textSize = 22},
                                   [board, index, around] { board->OnClickWatch(index, around); })
                         ->Object();
        row.watch->SetActive(false);
        return row;
    };
    for (int i = 0; i < Leaderboard::kRows; ++i) {
        w.rows[static_cast<std::size_t>(i)] = makeRow(262.0f - 50.0f * static_cast<float>(i), 48, 30, i, false);
    }
    w.empty = &ui.Label(c, {.name = "Empty", .key = "0027", .anchor = Row(120, kCardH), .width = 560, .size = 34,
                            .color = uiart::kMutedText})->Object();
    // The player's rank with those just above and below.
    w.rank = ui.Label(c, {.name = "YourRank", .anchor = Row(-148, kCardH, 0), .offset = {40, 0}, .width = 560,
                          .size = 30, .align = A::Left, .bold = true, .pivot = {0, 0.5f}});
    for (int i = 0; i < Leaderboard::kAroundRows; ++i) {
        w.around[static_cast<std::size_t>(i)] = makeRow(-194.0f - 44.0f * static_cast<float>(i), 42, 26, i, true);
    }
    w.note = ui.Label(c, {.name = "Note", .anchor = Row(-428, kCardH), .width = 580, .size = 24,
                          .color = uiart::kMutedText});
    w.note->sizeDelta.y = 24 * 2.8f;  // two lines
    ui.WordButton(c, {.name = "Close", .key = "0028", .fill = uiart::kTeal, .anchor = Row(-510, kCardH),
                      .size = {280, 88}}, [board] { board->OnClickClose(); });
    board->Wire(w);
    screen->SetActive(false);
}

}  // namespace

BuiltScreens BuildScreens(engine::Scene& scene, Player* player, EffectManager* effects) {
    Ui ui(scene);
    SceneObject* canvasObject = scene.CreateObject("Canvas");
    canvasObject->SetTag(kCanvasTag);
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
