/*
 * Builds the page as one roff string, section after section, in a single pass. The texts that
 * --help shows too, the options' table and the controls, go through Roff on the way in; the
 * literals written here are already roff and carry their own escapes. A piece that comes before a
 * macro ends with a newline, since a macro is only read at the start of a line.
 */
#include "app/ManPage.h"

#include "app/Identity.h"
#include "app/Options.h"
#include "app/Version.h"

namespace brimlet {

namespace {

// Text as roff reads it: backslashes and hyphens escaped, and no line
// starting with a control character.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // The guard goes in after the escaping, or its own backslash would be escaped too. Only the
    // very start is looked at, so `text` has to be one line.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

}  // namespace

std::string ManPage(const std::string& date) {
    std::string page = ".TH BRIMLET 6 \"" + date + "\" \"brimlet " + Version() + "\" \"Games\"\n";
    page += ".SH NAME\nbrimlet \\- portrait one\\-thumb hopping game\n";
    page += ".SH SYNOPSIS\n.B brimlet\n[\\fIoptions\\fR]\n";
    page += ".SH DESCRIPTION\n"
            "Tap the left or right half of the screen to hop into that lane and land where the tile is. "
            "Tiles count down and slide, hide, shatter like glass, carry long hops, fake a twin, or switch every "
            "tile ahead. Keep hopping: standing still drains your balance.\n"
            ".PP\n" +
            Roff(ControlsText()) + "\n";
    page += ".SH OPTIONS\n";
    for (const OptionHelp& o : OptionHelps()) {
        // The row for --seed comes out as ".B \-\-seed \fIS\fR": a bold name, an italic argument,
        // then back to roman.
        page += ".TP\n.B " + Roff(o.name) + (o.argument.empty() ? "" : " \\fI" + Roff(o.argument) + "\\fR") + "\n";
        page += Roff(o.help) + "\n";
    }
    page += ".SH FILES\n"
            ".TP\n.I $XDG_DATA_HOME/brimlet/store.txt\n"
            "The player's profile (best score, gold, upgrades, settings); ~/.local/share when XDG_DATA_HOME is not set.\n"
            ".TP\n.I $XDG_DATA_HOME/brimlet/leaderboard.txt\nThe local leaderboard, beside the profile.\n"
            ".TP\n.I /usr/share/games/brimlet/content\nThe game's content: patterns, tuning, texts and sounds.\n";
    page += ".SH EXIT STATUS\n0 when the game or run ends normally, 1 on bad content or a failed screenshot, "
            "2 on a bad command line.\n";
    return page;
}

}  // namespace brimlet
