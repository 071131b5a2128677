#!/usr/bin/python3
"""Turns the balance simulator's CSV files into plots and a page.

Usage: tools/sim_report.py OUT_DIR SIM_DIR [SIM_DIR ...]

Each SIM_DIR is an `--out` folder of `brimlet --sim` (runs.csv, falls.csv).
Folders are told apart by what they hold: careers (levels change between
runs), a gauge-size x top-up grid (several fixed level pairs) or runs from
fixed levels. OUT_DIR gets one PNG a plot, index.html showing them all and
figures.md with the headline figures as a Markdown table.

Needs Python 3 and matplotlib (Debian: python3-matplotlib; scripts/deps report).
"""
import csv
import html
import os
import statistics
import sys
from collections import Counter, defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

MILESTONES = [10, 30, 60, 100, 150, 200, 250, 300]  # levels bought in all, of 300


def read(folder, name):
    path = os.path.join(folder, name)
    try:
        with open(path, newline="") as f:
            return list(csv.DictReader(f))
    except OSError as e:
        sys.exit(f"sim_report: {path}: {e.strerror}")


def kind_of(runs):
    if not runs:
        return "empty"
    levels = {(r["total_level"], r["recovery_level"], r["gold_level"]) for r in runs}
    if any(int(r["purchases"]) > 0 for r in runs):
        return "career"
    if len({(t, rc) for t, rc, _ in levels}) > 1:
        return "grid"
    return "fixed"


def load(folders):
    sets = []
    for folder in folders:
        runs = read(folder, "runs.csv")
        falls = read(folder, "falls.csv")
        for r in runs:
            for k in ("job", "run", "course", "total_level", "recovery_level", "gold_level", "score", "group",
                      "tile_index", "hops", "gold", "gold_base", "gold_groups", "continues", "purchases", "capped"):
                r[k] = int(r[k])
            r["seconds"] = float(r["seconds"])
        sets.append({"name": os.path.basename(os.path.normpath(folder)), "runs": runs, "falls": falls,
                     "kind": kind_of(runs), "persona": runs[0]["persona"] if runs else "?"})
    return sets


def save(fig, out, name, pages):
    path = os.path.join(out, name)
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)
    pages.append(name)


def survival(sets, out, pages):
    fixed = [s for s in sets if s["kind"] == "fixed"]
    if not fixed:
        return
    by_course = defaultdict(list)
    for s in fixed:
        for r in s["runs"]:
            by_course[r["course"]].append(r["group"])
    fig, ax = plt.subplots(figsize=(7, 4.5))
    for course in sorted(by_course):
        groups = by_course[course]
        top = max(groups)
        xs = list(range(1, top + 1))
        ax.plot(xs, [sum(g >= x for g in groups) / len(groups) for x in xs], marker="o", label=f"course {course:02d}")
    ax.set_xlabel("group reached (from 1)")
    ax.set_ylabel("share of runs reaching it")
    ax.set_title("Survival by group, level 0 (" + ", ".join(sorted({s['persona'] for s in fixed})) + ")")
    ax.grid(alpha=0.3)
    ax.legend()
    save(fig, out, "survival_by_group.png", pages)


def last_falls(s):
    last = {}
    for f in s["falls"]:
        last[(f["job"], f["run"])] = f
    return list(last.values())


def ending_kinds(sets, out, pages):
    personas = defaultdict(Counter)
    for s in sets:
        if s["kind"] == "grid":
            continue
        for f in last_falls(s):
            personas[s["persona"] + " " + s["kind"]][f["tile_kind"] + " (" + f["reason"] + ")"] += 1
    if not personas:
        return
    labels = sorted({k for c in personas.values() for k in c}, key=lambda k: -sum(c[k] for c in personas.values()))
    labels = labels[:12]
    fig, ax = plt.subplots(figsize=(9, 5))
    width = 0.8 / len(personas)
    for i, (name, c) in enumerate(sorted(personas.items())):
        total = sum(c.values())
        ax.bar([x + i * width for x in range(len(labels))], [c[k] / total for k in labels], width, label=name)
    ax.set_xticks([x + 0.4 - width / 2 for x in range(len(labels))])
    ax.set_xticklabels(labels, rotation=40, ha="right")
    ax.set_ylabel("share of runs ended")
    ax.set_title("Tile kinds that end runs (tile aimed at, and the fall)")
    ax.legend(fontsize=8)
    save(fig, out, "ending_tile_kinds.png", pages)


def distributions(sets, out, pages):
    usable = [s for s in sets if s["kind"] in ("career", "fixed")]
    if not usable:
        return
    fig, (a, b) = plt.subplots(1, 2, figsize=(11, 4.5))
    merged = defaultdict(list)  # the fixed-level sets of one persona (one a course) together
    for s in usable:
        merged[s["persona"] + (" career" if s["kind"] == "career" else " level 0")] += s["runs"]
    for label, runs in sorted(merged.items()):
        a.hist([r["score"] for r in runs], bins=40, histtype="step", density=True, label=label)
        b.hist([r["seconds"] for r in runs], bins=40, histtype="step", density=True, label=label)
    a.set_xlabel("score")
    a.set_title("Score distribution")
    b.set_xlabel("run length, seconds of play")
    b.set_title("Run-length distribution")
    for ax in (a, b):
        ax.set_yscale("log")
        ax.legend(fontsize=7)
    save(fig, out, "score_and_length.png", pages)


def careers(s):
    by_job = defaultdict(list)
    for r in s["runs"]:
        by_job[r["job"]].append(r)
    return [sorted(rs, key=lambda r: r["run"]) for rs in by_job.values()]


def milestones_of(career):
    """Hours of play at which the levels bought in all first reached each milestone."""
    hours, reached = 0.0, {}
    for r in career:
        levels = r["total_level"] + r["recovery_level"] + r["gold_level"]
        for m in MILESTONES:
            if levels >= m and m not in reached:
                reached[m] = hours
        hours += r["seconds"] / 3600.0
    return reached, hours


def economy(sets, out, pages, figures):
    usable = [s for s in sets if s["kind"] == "career"]
    if not usable:
        return
    fig, (a, b) = plt.subplots(1, 2, figsize=(11, 4.5))
    for s in usable:
        cs = careers(s)
        # Gold per hour over the career, in windows of 50 runs, averaged over careers.
        window = 50
        n = min(len(c) for c in cs)
        xs, ys = [], []
        for start in range(0, n - window + 1, window):
            gold = sum(r["gold"] for c in cs for r in c[start:start + window])
            secs = sum(r["seconds"] for c in cs for r in c[start:start + window])
            xs.append(start + window)
            ys.append(gold / (secs / 3600.0) if secs else 0)
        a.plot(xs, ys, label=s["persona"])
        med = {}
        for m in MILESTONES:
            times = [ms[m] for ms, _ in map(milestones_of, cs) if m in ms]
            if len(times) * 2 > len(cs):
                med[m] = statistics.median(times)
        b.plot(list(med), list(med.values()), marker="o", label=s["persona"])
        hours = statistics.median(h for _, h in map(milestones_of, cs))
        total_gold = sum(r["gold"] for c in cs for r in c)
        total_hours = sum(r["seconds"] for c in cs for r in c) / 3600.0
        final = statistics.median(c[-1]["total_level"] + c[-1]["recovery_level"] + c[-1]["gold_level"] for c in cs)
        base = sum(r["gold_base"] for c in cs for r in c)
        figures.append((s["persona"], {
            "careers": len(cs), "runs each": n, "hours each (median)": f"{hours:.1f}",
            "gold / hour": f"{total_gold / total_hours:.0f}" if total_hours else "-",
            "base share of gold": f"{base / total_gold:.0%}" if total_gold else "-",
            "levels after the career (median, of 300)": f"{final:.0f}",
            "hours to 30 / 100 / 300 levels": " / ".join(f"{med[m]:.1f}" if m in med else "-" for m in (30, 100, 300)),
            "median score": f"{statistics.median(r['score'] for c in cs for r in c):.0f}",
            "median group": f"{statistics.median(r['group'] for c in cs for r in c):.0f}",
        }))
    a.set_xlabel("runs into the career")
    a.set_ylabel("gold per hour of play")
    a.set_title("Gold per hour (50-run windows)")
    b.set_xlabel("levels bought in all (of 300)")
    b.set_ylabel("hours of play (median career)")
    b.set_title("Time to each upgrade milestone")
    for ax in (a, b):
        ax.grid(alpha=0.3)
        ax.legend()
    save(fig, out, "gold_and_milestones.png", pages)


def grid(sets, out, pages):
    for s in sets:
        if s["kind"] != "grid":
            continue
        cells = defaultdict(list)
        for r in s["runs"]:
            cells[(r["total_level"], r["recovery_level"])].append(r["group"])
        ts = sorted({t for t, _ in cells})
        rs = sorted({r for _, r in cells})
        data = [[statistics.mean(cells[(t, r)]) if (t, r) in cells else float("nan") for t in ts] for r in rs]
        fig, ax = plt.subplots(figsize=(6.5, 5))
        im = ax.imshow(data, origin="lower", cmap="viridis", aspect="auto")
        ax.set_xticks(range(len(ts)))
        ax.set_xticklabels(ts)
        ax.set_yticks(range(len(rs)))
        ax.set_yticklabels(rs)
        for i, row in enumerate(data):
            for j, v in enumerate(row):
                ax.text(j, i, f"{v:.1f}", ha="center", va="center", color="white", fontsize=8)
        ax.set_xlabel("gauge size level")
        ax.set_ylabel("top-up level")
        ax.set_title(f"Mean group reached ({s['persona']}, gold gain 0)")
        fig.colorbar(im, ax=ax)
        save(fig, out, "group_by_gauge_grid.png", pages)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    sets = load(argv[2:])
    pages, figures = [], []
    survival(sets, out, pages)
    ending_kinds(sets, out, pages)
    distributions(sets, out, pages)
    economy(sets, out, pages, figures)
    grid(sets, out, pages)
    rows = []
    for s in sets:
        runs = s["runs"]
        if not runs:
            continue
        rows.append(f"| {s['name']} | {s['persona']} | {s['kind']} | {len(runs)} | "
                    f"{statistics.median(r['score'] for r in runs):.0f} | {statistics.median(r['group'] for r in runs):.0f} | "
                    f"{statistics.median(r['tile_index'] for r in runs):.0f} | "
                    f"{sum(r['hops'] <= 3 for r in runs) / len(runs):.1%} |")
    md = ["| set | persona | kind | runs | median score | median group | median fall tile | ended within 3 hops |",
          "|---|---|---|---|---|---|---|---|"] + rows
    if figures:
        keys = list(figures[0][1])
        md += ["", "| career | " + " | ".join(keys) + " |", "|---" * (len(keys) + 1) + "|"]
        md += [f"| {p} | " + " | ".join(str(f[k]) for k in keys) + " |" for p, f in figures]
    with open(os.path.join(out, "figures.md"), "w") as f:
        f.write("\n".join(md) + "\n")
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write("<!doctype html><meta charset=utf-8><title>Brimlet balance</title>\n<h1>Brimlet balance</h1>\n")
        f.write("<pre>" + html.escape("\n".join(md)) + "</pre>\n")
        for p in pages:
            f.write(f'<h2>{html.escape(p[:-4].replace("_", " "))}</h2><img src="{html.escape(p)}">\n')
    print(f"sim_report: wrote {len(pages)} plots, figures.md and index.html under {out}")


if __name__ == "__main__":
    main(sys.argv)
