// The pictures of the screens, drawn in code: rounded cards and buttons in
// the palette's colours, rings, and the icons (coin, gear, music, sound,
// trophy, link, exit, hand, the three upgrades). Each picture is made once per
// process and shared; widgets point at them. Any thread may ask: a picture
// another is painting is waited for, not painted twice.
#pragma once

#include <memory>

#include "engine/Math.h"

namespace engine {
struct Sprite;
}

namespace brimlet::uiart {

// The palette of the interface.
inline constexpr engine::Color kInk = engine::Color::Hex(0x2F3A56);
inline constexpr engine::Color kPanel = engine::Color::Hex(0xFFFFFF, 0.92f);
inline constexpr engine::Color kGold = engine::Color::Hex(0xFFC23C);
// Fills that carry white words are deep enough for 5:1 under them.
inline constexpr engine::Color kCoral = engine::Color::Hex(0xC0392B);
inline constexpr engine::Color kTeal = engine::Color::Hex(0x0F766E);
inline constexpr engine::Color kViolet = engine::Color::Hex(0x6D4ED8);
inline constexpr engine::Color kMuted = engine::Color::Hex(0xD9DCE6);
inline constexpr engine::Color kMutedText = engine::Color::Hex(0x596076);  // over 5:1 on a pill over dark rock
inline constexpr engine::Color kWhite = engine::Color::Hex(0xFFFDF8);

enum class Icon {
    Coin,
    Gear,
    Music,
    Sound,
    Off,  // a slash over an icon
    Trophy,
    Link,
    Exit,
    Hand,
    GaugeSize,
    GaugeTopUp,
    GoldGain,
    Back,
    Shop,
    Character,
    Course,
};

// A rounded rectangle of `width` x `height` canvas units (drawn at half that
// resolution), corner `radius`, filled, with an optional border.
const engine::Sprite* Card(int width, int height, int radius, engine::Color fill, engine::Color border = {0, 0, 0, 0},
                           int borderWidth = 0);
// A filled disc, and a ring of the given thickness (a fraction of the radius).
const engine::Sprite* Disc(engine::Color fill);
const engine::Sprite* Ring(engine::Color color, float thickness);
const engine::Sprite* IconPicture(Icon icon);

}  // namespace brimlet::uiart
