#!/usr/bin/env bash
# The install test: makes the Debian package (scripts/package), installs it on
# this machine with apt, plays the installed game headless from the PATH and
# from the menu entry's command, checks the version, the man page and where
# the player's files go, removes the package and checks that nothing of it is
# left but the player's data.
#
#   tests/package/run.sh [file.deb]     (default: make one with scripts/package)
#
# Needs root (or sudo without a password) for apt and dpkg; without either it
# says so and skips. It refuses to run where brimlet is already installed, so
# it never replaces or removes a player's own copy. One install test runs at a
# time on a machine (a lock), and every wait on apt's lock is bounded.
set -euo pipefail

cd "$(dirname "$0")/../.."
say() { echo "install test: $*"; }
fail() { echo "install test: FAILED: $*" >&2; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  say "SKIPPED: installing a package needs root or sudo without a password, and this user has neither"
  exit 0
fi

exec 9>"${TMPDIR:-/tmp}/brimlet-install-test.lock"
flock -w 600 9 || fail "another install test held the lock for 10 minutes"

if dpkg-query -W -f='${Status}' brimlet 2>/dev/null | grep -q "installed"; then
  fail "brimlet is already installed here; remove it first (apt-get purge brimlet): this test will not replace it"
fi

deb="${1:-}"
if [ -z "$deb" ]; then
  scripts/package
  deb="$(ls -t build/package/brimlet_*.deb | head -n 1)"
fi
deb="$(realpath "$deb")"
version="$(dpkg-deb -f "$deb" Version)"

player="$(mktemp -d)"
installed=0
cleanup() {
  # A failure half way must not leave the package behind.
  if [ "$installed" = 1 ]; then "${as_root[@]}" dpkg --purge brimlet >/dev/null 2>&1 || true; fi
  rm -rf "$player"
}
trap cleanup EXIT

apt_options=(-y -q --no-install-recommends -o DPkg::Lock::Timeout=300)
say "installing $deb"
installed=1
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install "${apt_options[@]}" "$deb" >/dev/null
files="$player/files"
dpkg-query -L brimlet > "$files"

# The player: a fresh home and data folder, and Debian's PATH for users
# (which has /usr/games).
mkdir -p "$player/home" "$player/data"
as_player() {
  env -i HOME="$player/home" XDG_DATA_HOME="$player/data" USER=player LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games "$@"
}

[ "$(as_player sh -c 'command -v brimlet')" = /usr/games/brimlet ] || fail "brimlet is not /usr/games/brimlet on the PATH"
as_player brimlet --version | grep -qx "brimlet $version (commit [0-9a-f]*\(-modified\)\?)" ||
  fail "brimlet --version does not print version $version and a commit: $(as_player brimlet --version)"
as_player man -w 6 brimlet | grep -q '^/usr/share/man/man6/brimlet.6.gz$' || fail "man 6 brimlet finds no page"
as_player sh -c 'MANWIDTH=80 man 6 brimlet' 2>/dev/null | grep -q -- '--autoplay' || fail "man 6 brimlet does not list the options"

# From the PATH: the bot plays ten runs on the installed content. A bot's
# profile stays in memory, so a balance run never touches the player's.
summary="$(as_player brimlet --headless --autoplay --runs 10 --seed 3 --quiet)"
echo "$summary" | grep -q '^summary: 10 runs' || fail "brimlet from the PATH did not play 10 runs: $summary"
[ -z "$(find "$player/home" "$player/data" -mindepth 1 -print -quit)" ] || fail "the bot wrote files: $(find "$player" -mindepth 2)"

# From the menu entry's command (its field codes dropped), keeping the
# profile where the player's own game keeps it.
desktop=/usr/share/applications/brimlet.desktop
command -v desktop-file-validate >/dev/null && desktop-file-validate "$desktop"
exec_line="$(sed -n 's/^Exec=//p' "$desktop" | head -n 1 | sed 's/ %[fFuUdDnNickvm]//g')"
[ -n "$exec_line" ] || fail "$desktop has no Exec line"
# shellcheck disable=SC2086  # the Exec line is words, as the menu splits it
summary="$(as_player $exec_line --headless --autoplay --runs 10 --seed 3 --quiet --data-dir "$player/data/brimlet")"
echo "$summary" | grep -q '^summary: 10 runs' || fail "the menu entry's command ($exec_line) did not play 10 runs: $summary"
head -n 1 "$player/data/brimlet/store.txt" | grep -q '^brimlet-store' ||
  fail "no profile in the player's data folder ($player/data/brimlet/store.txt)"
[ -z "$(find "$player/home" -mindepth 1 -print -quit)" ] || fail "files outside the data folder: $(find "$player/home" -mindepth 1)"

say "removing brimlet"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get purge "${apt_options[@]}" brimlet >/dev/null
installed=0
dpkg-query -W -f='${Status}' brimlet 2>/dev/null | grep -q "installed" && fail "brimlet is still installed"
left=()
while read -r path; do
  # Folders shared with other packages (/usr/games, the icon theme's) stay.
  if [ -e "$path" ] && ! [ -d "$path" ]; then left+=("$path"); fi
done < "$files"
for path in /usr/share/games/brimlet /usr/share/doc/brimlet; do [ -e "$path" ] && left+=("$path"); done
[ "${#left[@]}" -eq 0 ] || fail "left behind after removal: ${left[*]}"
[ -s "$player/data/brimlet/store.txt" ] || fail "the player's profile went with the package"
say "passed: installed $deb ($version), played from the PATH and the menu entry, removed it cleanly"
