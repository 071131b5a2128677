// The game's sound effects, one recipe each. Every effect is mono, starts and
// ends at rest (short fades), has no DC offset and peaks below full scale:
// louder for the moments that matter, quieter for the ones that repeat.
#pragma once

#include "tools/sfx/Dsp.h"

namespace sfx {

Signal HopLeft();     // a one-row hop into the left lane
Signal HopRight();    // the same voice a major third higher
Signal JumpTwo();     // a two-row hop: the hop voice with a whoosh
Signal JumpThree();   // a three-row hop: a double spring and a bigger whoosh
Signal Failed();      // a dull thud
Signal Coin();        // two quick bright notes
Signal Jewel();       // a glittering run of glassy bells
Signal Click();       // a crisp, quiet button click
Signal GoldGain();    // a bright two-note chime
Signal Continue();    // a rising, shimmering revive
Signal Upgrade();     // a bright arpeggio that lands on a chord
Signal GameOver();    // a sad falling slide
Signal Countdown();   // a soft wooden tick

}  // namespace sfx
