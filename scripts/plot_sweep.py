#!/usr/bin/python3
"""Figures of a mojette-sweep results folder, as PNG and SVG under DIR/plots/.

    scripts/plot_sweep.py DIR [--out PLOTS]

bpp.*             bpp against N, one panel per image and one for the mean of each bit
                  depth (8-bit and 16-bit images apart); each coder in its own colour,
                  INTRA solid with circles, INTER dashed with squares, each number of
                  rounds its own dash and marker; the standard coders and the image
                  entropy as horizontal lines labelled at the right; the y range
                  robust, runs beyond it drawn as open triangles on the edge
best.*            per image, bars of the best Mojette file and the best estimate beside
                  the standard coders and the entropy, 8-bit and 16-bit images apart
rounds.*          bpp against rounds for the coders that take rounds, at the best N of
                  each (N written beside each point), and the best file of each rounds
estimate_file.*   each run's real file against its estimate, with the line file = estimate
seconds.*         the median seconds of a run per coder, mode or rounds (log scale), with
                  the 10th to 90th percentiles as whiskers
bins_per_pixel.*  bins per pixel against N, styled as bpp

The interpreter is named /usr/bin/python3 because Debian's python3-matplotlib is
seen by the system's Python only.
"""
import argparse
import csv
import math
import os
import statistics
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# The standard coders, and the suite's default coded file (mojette-encode's own choice).
STANDARD = ("jpeg-ls", "png", "jpeg-xl", "mojette-file")
REFERENCE_STYLE = {"jpeg-ls": ("tab:gray", "-"), "png": ("tab:brown", "-"), "jpeg-xl": ("black", "-"),
                   "mojette-file": ("tab:blue", ":"), "entropy": ("tab:red", "-.")}
# The eleven coders in a fixed order, so that a coder keeps its colour in
# every figure and every sweep.
CODERS = ("gapcode", "caliccode", "dpcm3code", "lococode", "lococode2", "stcode", "stdcode",
          "ctxcode", "ctxrounds", "ctxrounds2", "ctxcodec")
PALETTE = ("#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2",
           "#17becf", "#bcbd22", "#7f7f7f", "#000080")
MODE_STYLE = {"intra": ("-", "o"), "inter": ("--", "s")}
ROUND_STYLES = ((":", "^"), ("-.", "v"), ((0, (6, 2)), "D"), ((0, (1, 1)), "P"), ((0, (4, 1, 1, 1, 1, 1)), "X"),
                ((0, (8, 2, 2, 2)), "*"))


def read_rows(path):
    if not os.path.exists(path):
        return []
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def colour(coder):
    if coder in CODERS:
        return PALETTE[CODERS.index(coder)]
    return plt.get_cmap("tab20")(hash(coder) % 20)


def series_of(row):
    """The series a run belongs to: (coder, "intra"/"inter" or "rN")."""
    return (row["coder"], row["mode"] if row["mode"] else "r" + row["rounds"])


def series_style(series):
    coder, form = series
    if form in MODE_STYLE:
        dash, marker = MODE_STYLE[form]
    else:
        dash, marker = ROUND_STYLES[int(form[1:]) % len(ROUND_STYLES)]
    return {"color": colour(coder), "linestyle": dash, "marker": marker}


def series_label(series):
    coder, form = series
    if form in MODE_STYLE:
        return "%s %s" % (coder, form)
    rounds = int(form[1:])
    return "%s, %d round%s" % (coder, rounds, "" if rounds == 1 else "s")


def series_order(series):
    coder, form = series
    rank = CODERS.index(coder) if coder in CODERS else len(CODERS)
    return (rank, coder, 0 if form in MODE_STYLE else 1, form if form in MODE_STYLE else int(form[1:]))


def number(text):
    try:
        value = float(text)
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) else None


def finished(results):
    return [r for r in results if r["status"] == "ok" and r["coder"]]


def is_wide(maxval):
    return (number(maxval) or 0) > 255


def depth_name(wide):
    return "16-bit" if wide else "8-bit"


def collect(rows, column):
    """{image: {series: {N: value}}} over the finished runs."""
    data = defaultdict(lambda: defaultdict(dict))
    for row in rows:
        value = number(row[column])
        if value is not None:
            data[row["image"]][series_of(row)][int(row["N"])] = value
    return data


def mean_of(data, images):
    """The mean over `images` of each series at each N that every one of them has."""
    mean = defaultdict(dict)
    names = set().union(*(data[i].keys() for i in images)) if images else set()
    for name in names:
        ns = set.intersection(*(set(data[i].get(name, {})) for i in images))
        for n in ns:
            mean[name][n] = sum(data[i][name][n] for i in images) / len(images)
    return mean


def full_range(values, keep):
    values = list(values) + list(keep)
    if not values:
        return None
    pad = 0.04 * (max(values) - min(values) or 1)
    return min(values) - pad, max(values) + pad


def robust_range(values, keep):
    """A y range that holds the bulk of `values` and every value of `keep`;
    a few runs far above the rest (a coder's spike) fall outside it."""
    values = sorted(values)
    if not values:
        return None
    q1, q3 = values[len(values) // 4], values[(3 * len(values)) // 4]
    spread = max(q3 - q1, 0.05 * max(abs(q3), 1e-9))
    # Tukey's fences: beyond 1.5 interquartile ranges a run is an outlier.
    low = max(values[0], q1 - 1.5 * spread)
    high = min(values[-1], q3 + 1.5 * spread)
    low, high = min([low] + list(keep)), max([high] + list(keep))
    pad = 0.04 * (high - low or 1)
    return low - pad, high + pad


def spread_out(positions, gap):
    """Positions (axes fractions) moved apart by at least `gap`, in their order."""
    order = sorted(range(len(positions)), key=lambda k: positions[k])
    placed = list(positions)
    previous = None
    for k in order:
        if previous is not None and placed[k] < previous + gap:
            placed[k] = previous + gap
        previous = placed[k]
    overflow = (previous if previous is not None else 0) - 0.98
    if overflow > 0:
        for k in order:
            placed[k] -= overflow
    return placed


def reference_lines(ax, lines, limits):
    """The standard coders and the entropy as horizontal lines, labelled in
    the right margin where their labels cannot overlap."""
    low, high = limits
    items = [(label, value) for label, value in sorted(lines.items(), key=lambda kv: kv[1])]
    positions = []
    for label, value in items:
        col, dash = REFERENCE_STYLE.get(label, ("tab:gray", "-"))
        ax.axhline(value, color=col, linewidth=1, linestyle=dash, alpha=0.8, zorder=1)
        positions.append((min(max(value, low), high) - low) / (high - low))
    for (label, value), y in zip(items, spread_out(positions, 0.06)):
        col = REFERENCE_STYLE.get(label, ("tab:gray", "-"))[0]
        ax.annotate("%s %.2f" % (label, value), xy=(1.0, (min(max(value, low), high) - low) / (high - low)),
                    xycoords="axes fraction", xytext=(1.02, y), textcoords="axes fraction", fontsize=7,
                    va="center", ha="left", color=col, annotation_clip=False,
                    arrowprops={"arrowstyle": "-", "color": col, "linewidth": 0.6})


def line_panel(ax, title, series, ylabel, lines=None, robust=True):
    """One panel of values against N, every series in its style, in a robust
    range (bpp, where one coder's spike would flatten the others) or all of it."""
    values = [v for points in series.values() for v in points.values()]
    keep = list((lines or {}).values())
    limits = (robust_range if robust else full_range)(values, keep)
    beyond = defaultdict(int)  # outliers already labelled at each N, so that labels stack
    for name in sorted(series, key=series_order):
        points = sorted(series[name].items())
        style = series_style(name)
        ns, vs = [n for n, _ in points], [v for _, v in points]
        ax.plot(ns, vs, linewidth=1.2, markersize=4, label=series_label(name), **style)
        if limits:
            # Runs beyond the range: an open triangle on the edge, the value beside it.
            for n, v in points:
                if v > limits[1] or v < limits[0]:
                    edge = limits[1] if v > limits[1] else limits[0]
                    ax.plot([n], [edge], marker="^" if v > limits[1] else "v", markersize=7,
                            markerfacecolor="white", markeredgecolor=style["color"], clip_on=False, zorder=5)
                    step = 7 * beyond[n]
                    beyond[n] += 1
                    ax.annotate("%.1f" % v, (n, edge), textcoords="offset points",
                                xytext=(5, -9 - step if v > limits[1] else 2 + step), fontsize=6,
                                color=style["color"])
    if limits:
        ax.set_ylim(*limits)
        reference_lines(ax, lines or {}, limits)
    ax.set_title(title, fontsize=10)
    ax.set_xlabel("N (projections)")
    ax.set_ylabel(ylabel)
    ax.grid(True, alpha=0.3)


def panel_grid(groups, width=6.0, height=4.2):
    """Panels for groups of the given sizes, up to three a row, each group
    (the 8-bit images, the 16-bit ones) starting a row of its own."""
    groups = [g for g in groups if g > 0]
    cols = min(3, max(groups))
    rows = sum(int(math.ceil(g / cols)) for g in groups)
    fig, grid = plt.subplots(rows, cols, figsize=(width * cols + 2.6, height * rows + 0.4), squeeze=False)
    axes, row = [], 0
    for g in groups:
        for k in range(int(math.ceil(g / cols)) * cols):
            ax = grid[row + k // cols][k % cols]
            if k < g:
                axes.append(ax)
            else:
                ax.set_visible(False)
        row += int(math.ceil(g / cols))
    return fig, axes


def legend_right(fig, axes):
    """One legend for the figure, its entries gathered from every panel."""
    seen = {}
    for ax in axes:
        for handle, label in zip(*ax.get_legend_handles_labels()):
            seen.setdefault(label, handle)
    width = fig.get_size_inches()[0]
    columns = 1 if len(seen) <= 34 else 2
    fig.legend(list(seen.values()), list(seen.keys()), loc="center right", fontsize=7, ncol=columns)
    # Room for the legend and for the reference lines' labels beside the last panels.
    longest = max((len(label) for label in seen), default=10)
    fig.tight_layout(rect=(0, 0, 1 - (1.0 + 0.065 * longest * columns) / width, 1))


def depth_panels(data, images, wide_of):
    """Per bit depth, 8-bit images first: each image's panel, then the mean
    of the depth's images."""
    groups = []
    for wide in (False, True):
        group = [i for i in images if i in data and wide_of[i] == wide]
        panels = [(image + (" (16-bit)" if wide else ""), image, data[image]) for image in group]
        if len(group) > 1:
            panels.append(("mean of the %d %s images" % (len(group), depth_name(wide)), ("mean", wide),
                           mean_of(data, group)))
        groups.append(panels)
    return groups


def figure_lines(data, images, wide_of, lines, ylabel, robust):
    groups = depth_panels(data, images, wide_of)
    panels = [p for g in groups for p in g]
    if not panels:
        return None
    fig, axes = panel_grid([len(g) for g in groups])
    for ax, (title, key, series) in zip(axes, panels):
        line_panel(ax, title, series, ylabel, lines.get(key) if lines else None, robust)
    legend_right(fig, axes)
    return fig


def best_of(rows, column):
    """{image: (value, row)} of the smallest value of `column` per image."""
    best = {}
    for row in rows:
        value = number(row[column])
        if value is not None and (row["image"] not in best or value < best[row["image"]][0]):
            best[row["image"]] = (value, row)
    return best


def run_text(row):
    form = row["mode"] if row["mode"] else "r%s" % row["rounds"]
    return "%s\nN=%s %s" % (row["coder"], row["N"], form)


def figure_best(rows, images, wide_of, lines):
    """Bars per image: best Mojette file, best estimate, standard coders, entropy."""
    files, estimates = best_of(rows, "file_bpp"), best_of(rows, "bpp")
    bars = [("best Mojette file", "#000080"), ("best Mojette estimate", "#6baed6")]
    bars += [(m, REFERENCE_STYLE[m][0]) for m in STANDARD] + [("entropy", REFERENCE_STYLE["entropy"][0])]
    groups = [(wide, [i for i in images if wide_of[i] == wide]) for wide in (False, True)]
    groups = [(wide, g) for wide, g in groups if g]
    if not groups:
        return None
    widths = [max(4.0, 1.5 * len(g) + 1.5) for _, g in groups]
    fig, axes = plt.subplots(1, len(groups), figsize=(sum(widths) + 1.0, 5.2), squeeze=False,
                             gridspec_kw={"width_ratios": widths})
    step = 1.0 / (len(bars) + 1)
    for ax, (wide, group) in zip(axes[0], groups):
        for k, (label, col) in enumerate(bars):
            for x, image in enumerate(group):
                if label == "best Mojette file":
                    found = files.get(image)
                elif label == "best Mojette estimate":
                    found = estimates.get(image)
                else:
                    value = lines.get(image, {}).get(label)
                    found = (value, None) if value is not None else None
                if not found:
                    continue
                position = x + (k - (len(bars) - 1) / 2) * step
                ax.bar(position, found[0], step * 0.9, color=col, label=label if x == 0 else None)
                ax.annotate("%.2f" % found[0], (position, found[0]), textcoords="offset points", xytext=(0, 2),
                            ha="center", fontsize=6, rotation=90)
                if found[1] is not None:
                    ax.annotate(run_text(found[1]), (position, 0), textcoords="offset points", xytext=(0, 3),
                                ha="center", va="bottom", fontsize=5, rotation=90, color="white")
        ax.set_xticks(range(len(group)))
        ax.set_xticklabels(group, rotation=20, ha="right", fontsize=8)
        ax.set_ylabel("bits per pixel")
        ax.set_title("%s images" % depth_name(wide), fontsize=10)
        ax.grid(True, axis="y", alpha=0.3)
        top = ax.get_ylim()[1]
        ax.set_ylim(0, top * 1.12)
    handles, labels = axes[0][0].get_legend_handles_labels()
    # As many entries a legend row as the figure's width holds (about 1.6 inches each).
    columns = max(1, min(len(labels), int(fig.get_figwidth() / 1.6)))
    rows_needed = -(-len(labels) // columns)
    fig.legend(handles, labels, loc="upper center", ncol=columns, fontsize=8)
    fig.tight_layout(rect=(0, 0, 1, 1 - 0.05 * rows_needed - 0.02))
    return fig


def figure_rounds(rows, images, wide_of):
    """bpp against rounds at each coder's best N, and the best file per rounds."""
    taking = [r for r in rows if r["rounds"] != "" and not r["mode"]]
    if not taking:
        return None
    panels = []
    for wide in (False, True):
        for image in images:
            if wide_of[image] != wide:
                continue
            per = defaultdict(dict)  # (coder, what) -> rounds -> (value, N)
            for row in taking:
                if row["image"] != image:
                    continue
                rounds = int(row["rounds"])
                for what, column in (("estimate", "bpp"), ("file", "file_bpp")):
                    value = number(row[column])
                    if value is None:
                        continue
                    best = per[(row["coder"], what)].get(rounds)
                    if best is None or value < best[0]:
                        per[(row["coder"], what)][rounds] = (value, row["N"])
            if per:
                panels.append((image + (" (16-bit)" if wide else ""), per))
    if not panels:
        return None
    fig, axes = panel_grid([len(panels)], 5.0, 3.8)
    for ax, (title, per) in zip(axes, panels):
        for (coder, what), points in sorted(per.items(), key=lambda kv: (series_order((kv[0][0], "r1")), kv[0][1])):
            points = sorted(points.items())
            xs, vs = [r for r, _ in points], [v for _, (v, _) in points]
            ax.plot(xs, vs, color=colour(coder), linestyle="-" if what == "estimate" else "--",
                    marker="o" if what == "estimate" else "s", markersize=4, linewidth=1.2,
                    label="%s, %s" % (coder, "estimate" if what == "estimate" else "real file"))
            for r, (v, n) in points:
                ax.annotate("N=%s" % n, (r, v), textcoords="offset points", xytext=(3, 3), fontsize=6,
                            color=colour(coder))
        ax.set_title(title, fontsize=10)
        ax.set_xlabel("rounds")
        ax.set_ylabel("bits per pixel (best N)")
        ax.xaxis.get_major_locator().set_params(integer=True)
        ax.grid(True, alpha=0.3)
    legend_right(fig, axes)
    return fig


def figure_estimate_file(rows, images):
    """Each run with a real file: its file's bpp against its estimate."""
    pairs = [(number(r["bpp"]), number(r["file_bpp"]), r) for r in rows]
    pairs = [(x, y, r) for x, y, r in pairs if x is not None and y is not None]
    if not pairs:
        return None
    markers = "osD^vP*Xh<>"
    fig, ax = plt.subplots(figsize=(7.5, 6))
    groups = defaultdict(list)
    for x, y, r in pairs:
        groups[(r["coder"], r["image"])].append((x, y))
    for (coder, image), points in sorted(groups.items(), key=lambda kv: (series_order((kv[0][0], "r1")), kv[0][1])):
        ax.scatter([x for x, _ in points], [y for _, y in points], s=18, color=colour(coder),
                   marker=markers[images.index(image) % len(markers)] if image in images else "o",
                   label="%s, %s" % (coder, image), alpha=0.8)
    low = min(min(x, y) for x, y, _ in pairs)
    high = max(max(x, y) for x, y, _ in pairs)
    pad = 0.05 * (high - low or 1)
    ax.plot([low - pad, high + pad], [low - pad, high + pad], color="tab:gray", linewidth=1, linestyle="--",
            label="file = estimate")
    ax.set_xlim(low - pad, high + pad)
    ax.set_ylim(low - pad, high + pad)
    ax.set_xlabel("estimate (bpp, entropy of the coded stream)")
    ax.set_ylabel("real file (bpp)")
    ax.set_title("real coded file against its estimate, one point a run", fontsize=10)
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize=7, loc="upper left")
    fig.tight_layout()
    return fig


def percentile(values, fraction):
    values = sorted(values)
    return values[min(len(values) - 1, max(0, int(round(fraction * (len(values) - 1)))))]


def figure_seconds(rows):
    """The median seconds of a run per series, log scale, 10-90 % whiskers."""
    times = defaultdict(list)
    for row in rows:
        value = number(row["seconds"])
        if value is not None and value > 0:
            times[series_of(row)].append(value)
    if not times:
        return None
    names = sorted(times, key=lambda s: statistics.median(times[s]))
    medians = [statistics.median(times[s]) for s in names]
    lows = [m - percentile(times[s], 0.1) for s, m in zip(names, medians)]
    highs = [percentile(times[s], 0.9) - m for s, m in zip(names, medians)]
    fig, ax = plt.subplots(figsize=(8, 0.32 * len(names) + 1.4))
    ax.barh(range(len(names)), medians, xerr=[lows, highs], color=[colour(s[0]) for s in names],
            error_kw={"elinewidth": 0.8, "ecolor": "tab:gray", "capsize": 2})
    for k, (s, m) in enumerate(zip(names, medians)):
        ax.annotate("%.3g s (%d runs)" % (m, len(times[s])), (m + highs[k], k), textcoords="offset points",
                    xytext=(4, -3), fontsize=6)
    ax.set_yticks(range(len(names)))
    ax.set_yticklabels([series_label(s) for s in names], fontsize=7)
    ax.set_xscale("log")
    ax.set_xlim(right=max(m + h for m, h in zip(medians, highs)) * 8)
    ax.set_xlabel("seconds a run (median over images and N; whiskers 10th to 90th percentile)")
    ax.grid(True, axis="x", alpha=0.3)
    fig.tight_layout()
    return fig


def save(fig, out, name):
    if fig is None:
        return
    for ext in ("png", "svg"):
        fig.savefig(os.path.join(out, "%s.%s" % (name, ext)), dpi=110)
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder", help="a results folder of mojette-sweep")
    parser.add_argument("--out", help="where the figures go (default FOLDER/plots)")
    args = parser.parse_args()
    results = read_rows(os.path.join(args.folder, "results.csv"))
    if not results:
        sys.exit("ERROR: %s holds no results.csv rows" % args.folder)
    baselines = read_rows(os.path.join(args.folder, "baselines.csv"))
    out = args.out or os.path.join(args.folder, "plots")
    os.makedirs(out, exist_ok=True)

    rows = finished(results)
    images = list(dict.fromkeys(r["image"] for r in results if r["coder"]))
    wide_of = {}
    for row in results + baselines:
        if row["maxval"]:
            wide_of[row["image"]] = is_wide(row["maxval"])
    for image in images:
        wide_of.setdefault(image, False)
    lines = defaultdict(dict)
    for row in baselines:
        value = number(row["bpp"])
        if row["status"] == "ok" and row["method"] in STANDARD + ("entropy",) and value is not None:
            lines[row["image"]][row["method"]] = value
    for wide in (False, True):
        group = [i for i in images if wide_of[i] == wide]
        for method in STANDARD + ("entropy",):
            values = [lines[i][method] for i in group if method in lines[i]]
            if group and len(values) == len(group):
                lines[("mean", wide)][method] = sum(values) / len(values)

    save(figure_lines(collect(rows, "bpp"), images, wide_of, lines, "bits per pixel", True), out, "bpp")
    save(figure_best(rows, images, wide_of, lines), out, "best")
    save(figure_rounds(rows, images, wide_of), out, "rounds")
    save(figure_estimate_file(rows, images), out, "estimate_file")
    save(figure_seconds(rows), out, "seconds")
    save(figure_lines(collect(rows, "bins_per_pixel"), images, wide_of, None, "bins per pixel", False), out,
         "bins_per_pixel")


if __name__ == "__main__":
    main()
