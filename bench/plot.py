#!/usr/bin/env python3
"""plot.py - time of one trigger against text size, log-log, from regex_bench's table.

    plot.py TABLE.csv OUT.png            the 13-preset trigger: reference, project, Perl mode
    plot.py --peers TABLE.csv OUT.png    the 13 presets and the user-style list: project,
                                         PCRE2-JIT, RE2 and the scan floor, 1 KB to 16 MB

Draws one panel per text kind (prose with the targets at the start, prose without them, the
URL list, the base64 blob; with --peers also the e-mail list and the user-style list on an
e-mail), one line per engine, and writes the PNG with ImageMagick's `convert` drawing
commands, so nothing beyond the standard library and ImageMagick is needed.
"""
import csv
import math
import subprocess
import sys

ENGINES = [("reference_us", "reference (plain algorithm)", "#c0392b"),
           ("project_us", "project engine", "#1f6fb2"),
           ("perl_us", "Perl mode, cached (floor)", "#27ae60")]
PANELS = ["prose-start", "prose-absent", "url-list", "base64"]
PEER_ENGINES = [("project_us", "project engine", "#1f6fb2"),
                ("pcre2_jit_us", "PCRE2 with its JIT", "#8e44ad"),
                ("re2_us", "RE2", "#d35400"),
                ("floor_us", "one scan of the text per entry (floor)", "#27ae60")]
PEER_PANELS = ["prose-start", "prose-absent", "url-list", "email-list", "base64", "user-mail"]
W, H = 560, 400            # one panel
ML, MR, MT, MB = 70, 20, 40, 50
X0, X1 = 1, 8              # 10 B .. 100 MB on the x axis (log10)
Y0, Y1 = -1, 7             # 0.1 µs .. 10 s on the y axis (log10)


def load(path, engines):
    data = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            parts = row["scenario"].split("/")
            if len(parts) != 2 or not parts[1].isdigit():
                continue
            kind, size = parts[0], int(parts[1])
            for key, _, _ in engines:
                if row.get(key):
                    data.setdefault((kind, key), []).append((size, float(row[key])))
    return data


def panel(draw, data, kind, ox, oy, engines):
    def px(size):
        return ox + ML + (math.log10(size) - X0) / (X1 - X0) * (W - ML - MR)

    def py(us):
        v = min(max(math.log10(max(us, 1e-3)), Y0), Y1)
        return oy + H - MB - (v - Y0) / (Y1 - Y0) * (H - MT - MB)

    draw.append(f"fill none stroke #888 rectangle {ox + ML},{oy + MT} {ox + W - MR},{oy + H - MB}")
    labels = {1: "10 B", 2: "100 B", 3: "1 KB", 4: "10 KB", 5: "100 KB", 6: "1 MB", 7: "10 MB",
              8: "100 MB"}
    for e in range(X0, X1 + 1):
        x = px(10 ** e)
        draw.append(f"stroke #ddd line {x},{oy + MT} {x},{oy + H - MB}")
        draw.append(f"stroke none fill #333 text {x - 18},{oy + H - MB + 18} '{labels[e]}'")
    ylabels = {-1: "0.1 µs", 0: "1 µs", 1: "10 µs", 2: "100 µs", 3: "1 ms", 4: "10 ms",
               5: "100 ms", 6: "1 s", 7: "10 s"}
    for e in range(Y0, Y1 + 1):
        y = py(10 ** e)
        draw.append(f"stroke #ddd line {ox + ML},{y} {ox + W - MR},{y}")
        draw.append(f"stroke none fill #333 text {ox + 8},{y + 4} '{ylabels[e]}'")
    what = "the user-style list" if kind.startswith("user-") else "one 13-preset trigger"
    draw.append(f"stroke none fill #000 text {ox + ML},{oy + 25} '{what}: {kind}'")
    for key, _, color in engines:
        points = sorted(data.get((kind, key), []))
        coords = [f"{px(s):.1f},{py(t):.1f}" for s, t in points]
        if len(coords) >= 2:
            draw.append(f"fill none stroke {color} stroke-width 2 polyline {' '.join(coords)}")
        for c in coords:
            x, y = c.split(",")
            draw.append(f"fill {color} stroke none circle {x},{y} {float(x) + 3},{y}")


def main():
    args = sys.argv[1:]
    peers = bool(args) and args[0] == "--peers"
    if peers:
        args = args[1:]
    if len(args) != 2:
        sys.exit(__doc__)
    engines, panels = (PEER_ENGINES, PEER_PANELS) if peers else (ENGINES, PANELS)
    data = load(args[0], engines)
    draw = ["font-size 13"]
    rows = (len(panels) + 1) // 2
    for i, kind in enumerate(panels):
        panel(draw, data, kind, (i % 2) * W, (i // 2) * H, engines)
    ly = rows * H + 10
    for i, (_, name, color) in enumerate(engines):
        x = 80 + (i % 3) * 330
        y = ly + (i // 3) * 20
        draw.append(f"fill {color} stroke none rectangle {x},{y} {x + 24},{y + 10}")
        draw.append(f"fill #000 text {x + 32},{y + 10} '{name}'")
    mvg = "\n".join(draw)
    height = rows * H + 20 + 20 * ((len(engines) + 2) // 3)
    subprocess.run(["convert", "-size", f"{2 * W}x{height}", "xc:white", "-draw", mvg, args[1]],
                   check=True)


if __name__ == "__main__":
    main()
