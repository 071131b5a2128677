#!/usr/bin/env python3
"""Writes Brimlet's three upgrade tables into content/.

    python3 tools/make_upgrade_tables.py            rewrite the tables
    python3 tools/make_upgrade_tables.py --check    exit 1 if a table differs from what would be written
    python3 tools/make_upgrade_tables.py --report   print the gauge and economy estimate behind the curves

The output depends only on the parameters below: running the script again
writes the same bytes. Standard library only.
"""

import os
import sys

# --------------------------------------------------------------------------
# Curve parameters
# --------------------------------------------------------------------------

MAX_LEVEL = 100  # levels 0 .. MAX_LEVEL, one row each

# Gauge size (Upgrade_Bal_Total "amount"): a straight line, integer steps.
TOTAL_START = 1000  # level 0: ten seconds of standing in the first group
TOTAL_STEP = 20     # added per level; level 100 holds 3000

# Top-up per hop (Upgrade_Bal_Recover "amount"): a straight line from START to
# END, rounded half up to whole units (steps of 1 and 2 alternate).
RECOVER_START = 100  # level 0: one hop refills a tenth of the starting gauge
RECOVER_END = 250    # level 100

# Prices: price(level) = FIRST + SCALE * (level - 1) ** POWER for level >= 1,
# then rounded to a tidy step (see TIDY_STEPS). Level 0 is never bought and
# costs 0. FIRST is what a new player saves up in one to three runs.
TOTAL_PRICE = (60, 8.0, 1.5)     # (FIRST, SCALE, POWER)
RECOVER_PRICE = (80, 10.0, 1.5)  # the strongest upgrade, a little dearer
GOLD_PRICE = (50, 8.0, 1.5)      # pays for itself, so the cheapest first step

# Prices below each limit are rounded to a multiple of its step. Every limit
# is a multiple of the next step, so the rounding keeps the prices in order.
TIDY_STEPS = ((100, 5), (1000, 10), (10000, 50), (None, 100))

# --------------------------------------------------------------------------
# Reference play for --report (does not change the tables)
# --------------------------------------------------------------------------

HOPS_PER_GROUP = 27    # a 30-tile group with about one long hop in ten
HOP_SECONDS = 0.29     # in the air (0.27 s for one row, a little more for long hops)
RUN_OVERHEAD = 20.0    # result screen, shop and restart, seconds per run
GROUP_CAP = 14         # beyond this, wrong taps end runs before the gauge does
# (name, seconds standing per hop, extra pause every PAUSE_EVERY hops)
PLAYERS = (("quick", 0.35, 0.6), ("steady", 0.40, 1.2), ("careful", 0.50, 1.5))
PAUSE_EVERY = 9

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "content")


def tidy(price):
    for limit, step in TIDY_STEPS:
        if limit is None or price < limit:
            return max(step, int(price / step + 0.5) * step)
    raise AssertionError("unreachable")


def prices(params):
    first, scale, power = params
    return [0] + [tidy(first + scale * (level - 1) ** power) for level in range(1, MAX_LEVEL + 1)]


def total_amounts():
    return [TOTAL_START + TOTAL_STEP * level for level in range(MAX_LEVEL + 1)]


def recover_amounts():
    span = RECOVER_END - RECOVER_START
    # Integer arithmetic: START + span * level / MAX_LEVEL, rounded half up.
    return [RECOVER_START + (2 * span * level + MAX_LEVEL) // (2 * MAX_LEVEL) for level in range(MAX_LEVEL + 1)]


def check_curve(name, values, first_level):
    for level in range(first_level, len(values)):
        if values[level] <= 0:
            raise SystemExit(f"{name}: level {level} is {values[level]}, must be positive")
        if level > first_level and values[level] < values[level - 1]:
            raise SystemExit(f"{name}: level {level} ({values[level]}) is below level {level - 1}")


def tables():
    total, recover = total_amounts(), recover_amounts()
    total_cost, recover_cost, gold_cost = prices(TOTAL_PRICE), prices(RECOVER_PRICE), prices(GOLD_PRICE)
    check_curve("total amount", total, 0)
    check_curve("recover amount", recover, 0)
    for name, cost in (("total cost", total_cost), ("recover cost", recover_cost), ("gold cost", gold_cost)):
        check_curve(name, cost, 1)
    levels = range(MAX_LEVEL + 1)
    return {
        "Upgrade_Bal_Total.csv": "level,amount,cost\n" + "".join(f"{k},{total[k]},{total_cost[k]}\n" for k in levels),
        "Upgrade_Bal_Recover.csv": "level,amount,cost\n"
        + "".join(f"{k},{recover[k]},{recover_cost[k]}\n" for k in levels),
        "Upgrade_Bal_Gold_Gain.csv": "level,cost\n" + "".join(f"{k},{gold_cost[k]}\n" for k in levels),
    }


# --------------------------------------------------------------------------
# --report: the model the curves were tuned with
# --------------------------------------------------------------------------


def read_settings():
    values = {}
    with open(os.path.join(CONTENT, "Settings.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#") and "=" in line:
                name, value = line.split("=", 1)
                values[name.strip()] = value.strip()
    return float(values["DecreaseBalance"]), float(values["DecreaseArray"])


def drain_per_second(gauge, rate):
    seconds = gauge / rate
    return rate if seconds <= 15 else gauge / (seconds / 15 + 15)


def play_run(gauge_size, top_up, stand, pause, drain):
    """Groups completed and seconds played by one run of a reference player."""
    base, per_group = drain
    gauge, group, hops, seconds = float(gauge_size), 0, 0, 0.0
    while group < GROUP_CAP:
        still = stand + (pause if hops % PAUSE_EVERY == PAUSE_EVERY - 1 else 0.0)
        gauge -= drain_per_second(gauge_size, base + per_group * group) * still
        seconds += still
        if gauge <= 0:
            break
        gauge = min(gauge_size, gauge + top_up)
        hops += 1
        seconds += HOP_SECONDS
        if hops % HOPS_PER_GROUP == 0:
            group += 1
    return group, seconds


def run_gold(groups, gold_level):
    return 2 * (sum(n + gold_level for n in range(1, groups + 1)) + gold_level + 10)


def career(stand, pause, drain):
    """Plays until all three upgrades reach MAX_LEVEL, buying the cheapest next level whenever it can."""
    total, recover = total_amounts(), recover_amounts()
    costs = (prices(TOTAL_PRICE), prices(RECOVER_PRICE), prices(GOLD_PRICE))
    levels, gold, seconds, runs, first_buy, marks = [0, 0, 0], 0, 0.0, 0, None, []
    while min(levels) < MAX_LEVEL:
        groups, played = play_run(total[levels[0]], recover[levels[1]], stand, pause, drain)
        gold += run_gold(groups, levels[2])
        seconds += played + RUN_OVERHEAD
        runs += 1
        while True:
            options = [(costs[i][levels[i] + 1], i) for i in range(3) if levels[i] < MAX_LEVEL]
            if not options or min(options)[0] > gold:
                break
            price, which = min(options)
            gold -= price
            levels[which] += 1
            if first_buy is None:
                first_buy = runs
        while len(marks) < 4 and seconds >= (1, 5, 10, 25)[len(marks)] * 3600:
            marks.append(((1, 5, 10, 25)[len(marks)], tuple(levels), groups))
    return seconds / 3600, runs, first_buy, marks


def report():
    drain = read_settings()
    total, recover = total_amounts(), recover_amounts()
    costs = {"total": prices(TOTAL_PRICE), "recover": prices(RECOVER_PRICE), "gold": prices(GOLD_PRICE)}
    print(f"drain: {drain[0]:g} + {drain[1]:g} per group, per second of standing")
    print(f"gauge: {total[0]} .. {total[-1]}, top-up per hop: {recover[0]} .. {recover[-1]}")
    for name, cost in costs.items():
        print(f"{name:8s} price level 1..5: {cost[1:6]}, level 50: {cost[50]}, level 100: {cost[100]},"
              f" all: {sum(cost)}")
    print(f"everything: {sum(sum(c) for c in costs.values())} gold")
    print("groups completed (total level, recover level) by reference player:")
    for name, stand, pause in PLAYERS:
        cells = []
        for t, r in ((0, 0), (20, 20), (100, 0), (0, 100), (100, 100)):
            cells.append(f"({t},{r}) {play_run(total[t], recover[r], stand, pause, drain)[0]:2d}")
        print(f"  {name:8s} " + "  ".join(cells))
    print("a career (buying the cheapest next level after every run):")
    for name, stand, pause in PLAYERS:
        hours, runs, first_buy, marks = career(stand, pause, drain)
        groups, _ = play_run(total[0], recover[0], stand, pause, drain)
        print(f"  {name:8s} first run pays {run_gold(groups, 0)} gold, first upgrade after run {first_buy},"
              f" everything after {runs} runs, {hours:.1f} hours")
        for hour, lv, groups in marks:
            print(f"           after {hour:2d} h: levels total/recover/gold {lv}, runs reach {groups} groups")


def main(argv):
    if "--report" in argv:
        report()
        return 0
    stale = []
    for name, text in tables().items():
        path = os.path.join(CONTENT, name)
        data = text.encode("ascii")
        if "--check" in argv:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except FileNotFoundError:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    for name in stale:
        print(f"{name} differs from tools/make_upgrade_tables.py; run it to rewrite", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
