#!/usr/bin/env python3
"""Writes the characters the browser build's font must keep: every character
of the given text files (the localisation table, the game's sources for the
few texts written in code) beyond plain ASCII, all of printable ASCII (digits,
punctuation, numbers the game writes) and the replacement character drawn
for broken text.

Usage: font_glyphs.py OUTPUT FILE..."""
import sys


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    keep = {chr(c) for c in range(0x20, 0x7F)} | {"\u00a0", "\ufffd"}
    for name in argv[2:]:
        try:
            with open(name, encoding="utf-8") as f:
                text = f.read()
        except (OSError, UnicodeDecodeError) as e:
            print(f"font_glyphs.py: {name}: {e}", file=sys.stderr)
            return 1
        keep.update(c for c in text if ord(c) > 0x7E and c.isprintable())
    with open(argv[1], "w", encoding="utf-8") as out:
        out.write("".join(sorted(keep)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
