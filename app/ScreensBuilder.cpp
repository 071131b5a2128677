#include "app/ScreensBuilder.h"

#include <functional>
#include <string>

#include "app/Identity.h"
#include "art/Animations.h"
#include "art/Art.h"
#include "art/Looks.h"
#include "art/UiArt.h"
#include "core/Player.h"
#include "core/Touch.h"
#include "course/Patterns.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Animator.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Widgets.h"
#include "profile/User.h"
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
    engine::Scene& GetScene() const { return m_scene; }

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


constexpr Color kPanelCard = Color::Hex(0xFFFDF8);     // opaque: nothing of the lobby shows through
constexpr Color kPanelInk2 = Color::Hex(0x5A6178);     // secondary words on the cards (over 5:1)
constexpr Color kPanelShade{0.18f, 0.23f, 0.34f, 0.6f};
constexpr Color kChoiceFill = Color::Hex(0xEEF3FA);    // behind a swatch or a course
// The panels' buttons, dark enough for their white words (5:1 and more).
constexpr Color kPanelViolet = Color::Hex(0x6C4FD8);
constexpr Color kPanelTeal = Color::Hex(0x1A7A74);
constexpr Color kPanelCoral = Color::Hex(0xB83A2C);
constexpr const char* kRandomKey = "0100";
constexpr const char* kCourseKeys[User::kCourses] = {"0101", "0102", "0103", "0104", "0105"};
constexpr const char* kBestKey = "0106";
constexpr const char* kWearingKey = "0115";
constexpr const char* kOwnedKey = "0116";

// Paints course `n`'s preview from its own pattern file (a file that does not
// load draws an empty course), read for it and dropped.
void PaintCoursePicture(const engine::Resources& resources, int n) {
    engine::Random random;
    const Patterns patterns(resources, random, Patterns::FileName(n));
    art::CoursePreview(patterns, n);
}

struct BuiltPanels {
    SceneObject* character = nullptr;
    SceneObject* courses = nullptr;
};

// The mark of the chosen one among choices: a teal card behind the choice,
// a little larger, so it shows as a ring. Made just before the choice, so
// drawn under it.
SceneObject* Selection(Ui& ui, SceneObject* parent, Vector2 anchor, Vector2 size, bool round) {
    const auto w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    const engine::Sprite* sprite = round ? uiart::Disc(uiart::kTeal) : uiart::Card(w, h, 34, uiart::kTeal);
    return &ui.Picture(parent, {.name = "Selected", .sprite = sprite, .anchor = anchor, .size = size})->Object();
}

BuiltPanels BuildMenuPanels(Ui& ui, SceneObject* lobbyObject, Lobby* lobby) {
    BuiltPanels built;
    // Made first, moved last below, once the panels can be given it.
    auto* shopObject = &ui.Fill(lobbyObject, "ShopPanel")->Object();
    auto* shop = shopObject->AddComponent<Shop>();

    // A panel over the lobby: its shade, its card and title, the shop and back buttons.
    struct Frame {
        SceneObject* object;
        SceneObject* card;
        float height;
    };
    auto frame = [&](const char* titleKey, MenuPanel* panel, SceneObject* panelObject, Vector2 size) {
        panel->SetShop(shop);
        panelObject->AddComponent<Dispatch>();
        panelObject->AddComponent<Modal>(lobby);
        // The shade takes presses, so nothing of the lobby under it is pressed;
        // a press on it closes the shop over the panel.
        engine::Image* shade = ui.Shade(panelObject, "Dim", kPanelShade, true);
        shade->Object().AddComponent<PressRelay>([shop] { shop->Close(); });
        engine::Image* card = ui.Picture(panelObject, {.name = "Card",
                                                       .sprite = uiart::Card(static_cast<int>(size.x),
                                                                             static_cast<int>(size.y), 48, kPanelCard),
                                                       .offset = {0, 20}, .size = size, .takesPresses = true});
        SceneObject* c = &card->Object();
        ui.Label(c, {.name = "Title", .key = titleKey, .anchor = Row(size.y * 0.5f - 60, size.y), .width = size.x - 40,
                     .size = 48, .bold = true});
        const float buttonsY = -size.y * 0.5f + 80;
        ui.WordButton(c, {.name = "ShopButton", .key = "0035", .fill = kPanelViolet,
                          .anchor = Row(buttonsY, size.y, 0.5f - 150.0f / size.x), .size = {260, 92}},
                      [panel] { panel->OnClickShop(); });
        ui.WordButton(c, {.name = "BackButton", .key = "0036", .fill = kPanelTeal,
                          .anchor = Row(buttonsY, size.y, 0.5f + 150.0f / size.x), .size = {260, 92}},
                      [panel] { panel->OnClickBack(); });
        return Frame{panelObject, c, size.y};
    };

    // Character: the look large as the run draws it, then a swatch for each look.
    {
        SceneObject* o = &ui.Fill(lobbyObject, "CharacterPanel")->Object();
        auto* panel = o->AddComponent<Character>();
        const Frame f = frame("0033", panel, o, {640, 1000});
        Character::Wiring cw;
        // The portraits are painted when the panel first shows, unless the
        // window's thread has painted them ahead by then.
        panel->SetPaint([] {
            for (int n = 0; n < User::kLooks; ++n) art::CharacterPortrait(n);
        });
        for (int n = 0; n < User::kLooks; ++n) {
            cw.portraits[static_cast<std::size_t>(n)] = art::CharacterPortraitLater(n);
            cw.nameKeys[static_cast<std::size_t>(n)] = art::Look(n).nameKey;
        }
        cw.wearingKey = kWearingKey;
        ui.Picture(f.card, {.name = "Stand", .sprite = uiart::Disc(kChoiceFill), .anchor = Row(190, f.height),
                            .size = {380, 380}});
        cw.portrait = ui.Picture(f.card, {.name = "Portrait", .sprite = cw.portraits[0], .anchor = Row(190, f.height),
                                          .size = {340, 340}});
        cw.name = ui.Label(f.card, {.name = "LookName", .anchor = Row(-40, f.height), .width = 560, .size = 42,
                                    .bold = true});
        cw.statusCoin = &ui.Picture(f.card, {.name = "Coin", .sprite = uiart::IconPicture(Icon::Coin),
                                             .anchor = Row(-96, f.height), .offset = {-70, 0}, .size = {40, 40}})
                             ->Object();
        cw.status = ui.Label(f.card, {.name = "Status", .anchor = Row(-96, f.height), .width = 300, .size = 32,
                                      .color = kPanelInk2, .bold = true});
        for (int n = 0; n < User::kLooks; ++n) {
            const float x = (static_cast<float>(n) - 2.0f) * 118.0f;
            const Vector2 at = Row(-220, f.height, 0.5f + x / 640.0f);
            cw.selected[static_cast<std::size_t>(n)] = Selection(ui, f.card, at, {128, 128}, true);
            const std::string swatchName = "Swatch" + std::to_string(n);
            AnimatedButton* swatch = ui.Button(f.card, {.name = swatchName.c_str(), .sprite = uiart::Disc(kChoiceFill),
                                                        .anchor = at, .size = {108, 108}},
                                               [panel, n] { panel->Choose(n); });
            ui.Picture(&swatch->Object(), {.name = "Look", .sprite = cw.portraits[static_cast<std::size_t>(n)],
                                           .size = {96, 96}});
            cw.locks[static_cast<std::size_t>(n)] =
                &ui.Picture(&swatch->Object(), {.name = "Lock", .sprite = uiart::IconPicture(Icon::Coin),
                                                .offset = {36, -36}, .size = {40, 40}})->Object();
        }
        panel->Wire(cw);
        shop->SetOnBought([panel] { panel->ShowWorn(); });
        o->SetActive(false);
        built.character = o;
    }

    // Courses: random (the default) or one of the five, each with its preview and the best on it.
    {
        SceneObject* o = &ui.Fill(lobbyObject, "StagePanel")->Object();
        auto* panel = o->AddComponent<Stage>();
        const Frame f = frame("0034", panel, o, {660, 1060});
        Stage::Wiring sw;
        sw.selected[0] = Selection(ui, f.card, Row(360, f.height), {384, 112}, false);
        ui.WordButton(f.card, {.name = "Random", .key = kRandomKey, .fill = kPanelCoral, .anchor = Row(360, f.height),
                               .size = {360, 88}},
                      [panel] { panel->Pick(User::kRandomCourse); });
        // Patterns are read once per file by the course; the previews read
        // them the same way, when the panel first shows.
        panel->SetPaint([&resources = ui.GetScene().GetEngine().GetResources()] {
            for (int n = 1; n <= User::kCourses; ++n) PaintCoursePicture(resources, n);
        });
        for (int n = 1; n <= User::kCourses; ++n) {
            const bool top = n <= 3;
            const float x = top ? (static_cast<float>(n) - 2.0f) * 208.0f : (n == 4 ? -104.0f : 104.0f);
            const float y = top ? 140.0f : -185.0f;
            const Vector2 at = Row(y, f.height, 0.5f + x / 660.0f);
            sw.selected[static_cast<std::size_t>(n)] = Selection(ui, f.card, at, {212, 320}, false);
            const std::string courseName = "Course" + std::to_string(n);
            AnimatedButton* choice = ui.Button(f.card, {.name = courseName.c_str(), .sprite = uiart::Card(192, 300, 28, kChoiceFill),
                                                        .anchor = at, .size = {192, 300}},
                                               [panel, n] { panel->Pick(n); });
            SceneObject* c = &choice->Object();
            ui.Picture(c, {.name = "Preview", .sprite = art::CoursePreviewLater(n), .anchor = Row(40, 300), .size = {168, 168}});
            ui.Label(c, {.name = "Name", .key = kCourseKeys[n - 1], .anchor = Row(-76, 300), .width = 184, .size = 28,
                         .bold = true});
            ui.Label(c, {.name = "BestLabel", .key = kBestKey, .anchor = Row(-118, 300), .offset = {-6, 0}, .width = 90,
                         .size = 24, .color = kPanelInk2, .align = engine::Text::Align::Right, .pivot = {1, 0.5f}});
            sw.bests[static_cast<std::size_t>(n - 1)] =
                ui.Label(c, {.name = "Best", .anchor = Row(-118, 300), .offset = {6, 0}, .width = 90, .size = 28,
                             .align = engine::Text::Align::Left, .bold = true, .pivot = {0, 0.5f}});
        }
        panel->Wire(sw);
        o->SetActive(false);
        built.courses = o;
    }

    // The shop: over the panel it was opened from, its card covering that
    // panel's card; a tap outside it closes it.
    shopObject->SetParent(nullptr, false);
    shopObject->SetParent(lobbyObject, false);  // now the last child: drawn over the panels
    {
        constexpr float kH = 1100;
        ui.Shade(shopObject, "Dim", Color{0.18f, 0.23f, 0.34f, 0.35f}, false);
        engine::Image* card = ui.Picture(shopObject, {.name = "Card",
                                                      .sprite = uiart::Card(680, static_cast<int>(kH), 48, uiart::kWhite),
                                                      .offset = {0, 20}, .size = {680, kH}, .takesPresses = true});
        SceneObject* c = &card->Object();
        ui.Label(c, {.name = "Title", .key = "0035", .anchor = Row(kH * 0.5f - 60, kH), .width = 600, .size = 48,
                     .bold = true});
        Shop::Wiring shw;
        shw.ownedKey = kOwnedKey;
        shop->SetPaint([] {
            for (int look = 1; look < User::kLooks; ++look) art::CharacterPortrait(look);
        });
        ui.Picture(c, {.name = "Coin", .sprite = uiart::IconPicture(Icon::Coin), .anchor = Row(kH * 0.5f - 130, kH),
                       .offset = {-60, 0}, .size = {48, 48}});
        shw.gold = ui.Label(c, {.name = "Gold", .anchor = Row(kH * 0.5f - 130, kH), .offset = {-30, 0}, .width = 240,
                                .size = 38, .align = engine::Text::Align::Left, .bold = true, .pivot = {0, 0.5f}});
        for (int look = 1; look < User::kLooks; ++look) {
            const float y = 250.0f - 190.0f * static_cast<float>(look - 1);
            const std::string rowName = "Row" + std::to_string(look);
            engine::Image* row = ui.Picture(c, {.name = rowName.c_str(), .sprite = uiart::Card(600, 170, 32, kChoiceFill),
                                                .anchor = Row(y, kH), .size = {600, 170}});
            SceneObject* r = &row->Object();
            ui.Picture(r, {.name = "Look", .sprite = art::CharacterPortraitLater(look), .anchor = {0, 0.5f}, .offset = {90, 0},
                           .size = {150, 150}});
            ui.Label(r, {.name = "Name", .key = art::Look(look).nameKey, .anchor = {0, 0.5f}, .offset = {180, 0},
                         .width = 200, .size = 32, .align = engine::Text::Align::Left, .bold = true, .pivot = {0, 0.5f}});
            AnimatedButton* buy = ui.Button(r, {.name = "Buy", .sprite = uiart::Card(210, 88, 44, kPanelViolet),
                                                .anchor = {1, 0.5f}, .offset = {-125, 0}, .size = {210, 88}},
                                            [shop, look] { shop->Buy(look); });
            Shop::Row& sr = shw.rows[static_cast<std::size_t>(look)];
            sr.buy = buy;
            sr.coin = &ui.Picture(&buy->Object(), {.name = "Coin", .sprite = uiart::IconPicture(Icon::Coin),
                                                   .anchor = {0, 0.5f}, .offset = {34, 0}, .size = {38, 38}})->Object();
            sr.price = ui.Label(&buy->Object(), {.name = "Price", .offset = {14, 2}, .width = 150, .size = 32,
                                                 .color = uiart::kWhite, .bold = true});
        }
        ui.Label(c, {.name = "About", .key = "0039", .anchor = Row(-kH * 0.5f + 70, kH), .width = 620, .size = 26,
                     .color = kPanelInk2});
        shop->Wire(shw);
    }
    shopObject->SetActive(false);
    return built;
}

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
    // On a pale plate: the course and its rocks pass behind it.
    ui.Picture(lobbyObject, {.name = "BestPlate", .sprite = uiart::Card(420, 176, 48, Color::Hex(0xFFFFFF, 0.8f)),
                             .anchor = kTop, .offset = {0, -216}, .size = {420, 176}})->raycastTarget = false;
    ui.Label(lobbyObject, {.name = "BestLabel", .key = "0002", .anchor = kTop, .offset = {0, -176}, .width = 400,
                           .size = 40, .bold = true});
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
    engine::Image* upgradesPill = ui.Picture(lobbyObject, {.name = "UpgradesLabel",
                                                           .sprite = uiart::Card(280, 56, 28, uiart::kPanel),
                                                           .anchor = {0.5f, 714.0f / kReferenceScreen.y},
                                                           .size = {280, 56}});
    upgradesPill->raycastTarget = false;
    ui.Label(&upgradesPill->Object(), {.name = "Words", .key = "0032", .width = 280, .size = 30, .bold = true});
    struct CardInfo {
        const char* name;
        const char* key;
        Icon icon;
        void (Lobby::*buy)();
    };
    const CardInfo cards[Lobby::kPanels] = {{"UpgradeTotal", "0006", Icon::GaugeSize, &Lobby::OnClickTotal},
                                            {"UpgradeRecovery", "0007", Icon::GaugeTopUp, &Lobby::OnClickRecovery},
                                            {"UpgradeGold", "0008", Icon::GoldGain, &Lobby::OnClickGold}};
    // The unavailable look: a paler card, greyed a little by the button, and
    // dimmed words that stay readable (over 5:1).
    w.sprites = {uiart::Card(216, 244, 36, uiart::kPanel), uiart::Card(216, 244, 36, Color::Hex(0xF1F2F7))};
    w.colors = {uiart::kInk, Color::Hex(0x474E65)};
    // The row stands at a fraction of the screen's height, as the character
    // does (the camera keeps its view's height): on a taller phone the canvas
    // is taller and a row kept at a fixed height from the bottom would sink
    // onto the character.
    constexpr float kRowAt = 570.0f / kReferenceScreen.y;
    for (int n = 0; n < Lobby::kPanels; ++n) {
        const CardInfo& c = cards[n];
        auto buy = c.buy;
        AnimatedButton* button = ui.Button(lobbyObject, {.name = c.name, .sprite = w.sprites[0], .anchor = {0.5f, kRowAt},
                                                         .offset = {(static_cast<float>(n) - 1.0f) * 228.0f, 0},
                                                         .size = {kCardW, kCardH}}, [lobby, buy] { (lobby->*buy)(); });
        button->tintOff = Color{0.93f, 0.93f, 0.95f, 1.0f};  // a light grey, under 5:1 words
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
    // On a pale pill: below it lies the start island's dark rock on one
    // phone and the pale sky on another.
    engine::Image* startPill = ui.Picture(lobbyObject, {.name = "TapToStart", .sprite = uiart::Card(380, 76, 38, uiart::kPanel),
                                                        .anchor = kBottom, .offset = {0, 118}, .size = {380, 76}});
    startPill->raycastTarget = false;  // a tap on it starts the run
    engine::Text* start = ui.Label(&startPill->Object(), {.name = "Words", .key = "0001", .width = 400, .size = 44, .bold = true});
    start->Object().AddComponent<Pulse>()->low = 0.7f;
    ui.IconButton(lobbyObject, {.name = "Ranking", .icon = Icon::Trophy, .anchor = kBottom, .offset = {-260, 140},
                                .size = 104}, [lobby] { lobby->OnClickRanking(); });
    ui.Label(lobbyObject, {.name = "RankingLabel", .key = "0011", .anchor = kBottom, .offset = {-260, 68}, .width = 180,
                           .size = 30});
    ui.IconButton(lobbyObject, {.name = "Link", .icon = Icon::Link, .anchor = kBottom, .offset = {260, 140},
                                .size = 104}, [lobby] { lobby->OnClickGoogle(); });
    ui.Label(lobbyObject, {.name = "LinkLabel", .key = "0029", .anchor = kBottom, .offset = {260, 68}, .width = 180,
                           .size = 30});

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

    // The menu panels and their shop, over everything else of the lobby
    // (built last, so drawn last), on opaque cards over a shade that keeps
    // presses from the lobby beneath.
    BuiltPanels panels = BuildMenuPanels(ui, lobbyObject, lobby);
    character->onClick().AddListener([o = panels.character] { o->SetActive(true); });
    course->onClick().AddListener([o = panels.courses] { o->SetActive(true); });

    lobby->Wire(w);
}

engine::Image* BuildHint(Ui& ui, SceneObject* hint, const char* key) {
    // Low in its half, below the character: the tiles it points to stay in
    // sight above it on every shape.
    constexpr Vector2 kAt{0.5f, 0.17f};
    ui.Picture(hint, {.name = "Hand", .sprite = uiart::IconPicture(Icon::Hand), .anchor = kAt, .offset = {0, 90},
                      .size = {130, 130}});
    // White words on a dark pill: the half they lie on may be pale sky or tiles.
    engine::Text* words = ui.Badge(hint, {.name = "Words", .key = key, .fill = Color::Hex(0x2F3A56, 0.85f),
                                          .anchor = kAt, .offset = {0, -20}, .size = {300, 64}, .textSize = 40});
    words->Object().GetComponent<engine::Image>()->raycastTarget = false;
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

    // The score, its group and the gauge sit close under the top edge: the
    // floating "+N" labels over the course stay below them. The score lies
    // on a pale plate, so the course's dark rocks pass behind it.
    ui.Picture(gameObject, {.name = "ScorePlate", .sprite = uiart::Card(320, 128, 44, Color::Hex(0xFFFFFF, 0.8f)),
                            .anchor = kTop, .offset = {0, -100}, .size = {320, 128}})->raycastTarget = false;
    engine::Text* score = ui.Label(gameObject, {.name = "Score", .anchor = kTop, .offset = {0, -100}, .width = 600,
                                                .size = 104, .bold = true});
    engine::Image* groupPill = ui.Picture(gameObject, {.name = "GroupPill",
                                                       .sprite = uiart::Card(240, 56, 28, uiart::kPanel),
                                                       .anchor = kTop, .offset = {0, -186}, .size = {240, 56}});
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
                                                   .anchor = kTop, .offset = {0, -240}, .size = {540, 40}});
    engine::Image* bar = ui.Picture(&track->Object(), {.name = "Gauge", .sprite = uiart::Card(524, 26, 13, kWhite),
                                                       .offset = {0, 2}, .size = {524, 26}});
    bar->filled = true;
    bar->fillMethod = engine::Image::FillMethod::Horizontal;
    // Teal over the upper half, then warming quickly to coral as it drains.
    bar->SetFillTint({.full = Color::Hex(0x4ECDC4), .empty = Color::Hex(0xFF7A6B), .from = 0.6f, .span = 0.45f});
    // The record badge in the top left corner, level with the gold: the
    // labels' path down the middle of the screen stays clear.
    engine::Text* record = ui.Badge(gameObject, {.name = "Record", .key = "0022", .fill = uiart::kCoral,
                                                 .anchor = {0, 1}, .offset = {130, -66}, .size = {220, 64},
                                                 .textSize = 30});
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
    // Opaque: the scenery does not show through the card.
    engine::Image* card = ui.Picture(resultObject, {.name = "Card", .sprite = uiart::Card(620, 600, 56, kPanelCard),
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
    w.reroll = &ui.WordButton(c, {.name = "Reroll", .key = "0129", .fill = uiart::kTeal,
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
        const Color ink = !around && index == 0 ? Color::Hex(0x9A5B00) : uiart::kInk;  // the best in a deep gold (5:1 on white)
        row.rank = ui.Label(rowObject, {.name = "Rank", .anchor = {0, 0.5f}, .offset = {14, 0}, .width = 70,
                                        .size = textSize, .color = ink, .align = A::Left, .bold = true,
                                        .pivot = {0, 0.5f}});
        row.name = ui.Label(rowObject, {.name = "Name", .anchor = {0, 0.5f}, .offset = {88, 0}, .width = 270,
                                        .size = textSize * 0.8f, .color = uiart::kInk, .align = A::Left,
                                        .pivot = {0, 0.5f}});
        row.score = ui.Label(rowObject, {.name = "Score", .anchor = {1, 0.5f}, .offset = {-112, 0}, .width = 130,
                                         .size = textSize, .color = ink, .align = A::Right, .bold = true,
                                         .pivot = {1, 0.5f}});
        row.watch = &ui.WordButton(rowObject, {.name = "Watch", .key = "0130", .fill = uiart::kTeal,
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

#ifndef __EMSCRIPTEN__
std::thread PaintScreensAhead() {
    return std::thread([] {
        for (int icon = 0; icon <= static_cast<int>(Icon::Course); ++icon) uiart::IconPicture(static_cast<Icon>(icon));
        for (Color fill : {uiart::kWhite, uiart::kTeal, uiart::kViolet, kChoiceFill}) uiart::Disc(fill);
        uiart::Ring(uiart::kGold, 0.12f);
        uiart::Ring(uiart::kInk, 0.2f);
        art::SignSprites();
        art::SurfaceTextures();
    });
}
#endif

void BuildSplashCanvas(engine::Scene& scene) {
    Ui ui(scene);
    SceneObject* canvasObject = scene.CreateObject("Canvas");
    canvasObject->AddComponent<engine::Canvas>()->referenceSize = kReferenceScreen;
    auto* title = ui.Add<engine::Text>(canvasObject, "Title", kCentre, {0, 120}, {600, 120 * 1.4f});
    title->fontSize = 120;
    title->SetText(kTitle);
    title->bold = true;
    // The ink of the screens: the splash's sky is pale (over 6:1 at its top).
    title->color = uiart::kInk;
    auto* loading = ui.Add<engine::Text>(canvasObject, "Loading", kBottom, {0, 200}, {600, 36 * 1.4f});
    loading->fontSize = 36;
    loading->color = uiart::kInk;
    canvasObject->AddComponent<Logo>()->SetText(loading);
    canvasObject->AddComponent<Loading>();
}

}  // namespace brimlet
