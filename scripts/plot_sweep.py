#!/usr/bin/python3
"""Figures of a mojette-sweep results folder, as PNG and SVG under DIR/plots/.

    scripts/plot_sweep.py DIR [--out PLOTS]

bpp.*             bpp against N for each coder (INTRA solid, INTER dashed, rounds
                  dotted), one panel per image and one for the corpus mean, with the
                  standard coders and the image entropy as horizontal lines
seconds.*         seconds per run against N
bins_per_pixel.*  bins per pixel against N

The interpreter is named /usr/bin/python3 because Debian's python3-matplotlib is
seen by the system's Python only.
"""
import argparse
import csv
import math
import os
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

STANDARD = ("jpeg-ls", "png", "jpeg-xl")
STANDARD_STYLE = {"jpeg-ls": "tab:gray", "png": "tab:brown", "jpeg-xl": "black", "entropy": "tab:red"}


def read_rows(path):
    if not os.path.exists(path):
        return []
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def series_name(row):
    """The line a row belongs to and its style: the coder with its mode or rounds."""
    if row["mode"]:
        return "%s %s" % (row["coder"], row["mode"]), "-" if row["mode"] == "intra" else "--"
    return "%s r%s" % (row["coder"], row["rounds"]), ":"


def collect(results, column):
    """{image: {series: {N: value}}} over the finished runs, and each series' style."""
    data = defaultdict(lambda: defaultdict(dict))
    styles = {}
    for row in results:
        if row["status"] != "ok" or not row[column]:
            continue
        name, style = series_name(row)
        styles[name] = style
        data[row["image"]][name][int(row["N"])] = float(row[column])
    return data, styles


def corpus_mean(data):
    """The mean over the images of each series at each N that every image has."""
    images = list(data)
    mean = defaultdict(dict)
    names = set().union(*(data[i].keys() for i in images)) if images else set()
    for name in names:
        ns = set.intersection(*(set(data[i].get(name, {})) for i in images))
        for n in ns:
            mean[name][n] = sum(data[i][name][n] for i in images) / len(images)
    return mean


def colours(names):
    coders = sorted({n.split(" ")[0] for n in names})
    cmap = plt.get_cmap("tab20" if len(coders) > 10 else "tab10")
    return {c: cmap(k % cmap.N) for k, c in enumerate(coders)}


def panel_grid(count):
    cols = min(3, count)
    rows = int(math.ceil(count / cols))
    fig, axes = plt.subplots(rows, cols, figsize=(6 * cols + 1.9, 4.2 * rows + 0.3), squeeze=False)
    for k in range(count, rows * cols):
        axes[k // cols][k % cols].set_visible(False)
    return fig, [axes[k // cols][k % cols] for k in range(count)]


def draw(panels, styles, ylabel, lines=None, log=False):
    names = sorted(styles)
    colour = colours(names)
    fig, axes = panel_grid(len(panels))
    for ax, (title, series) in zip(axes, panels):
        for name in names:
            points = sorted(series.get(name, {}).items())
            if not points:
                continue
            ax.plot([n for n, _ in points], [v for _, v in points], styles[name], marker=".",
                    color=colour[name.split(" ")[0]], label=name, linewidth=1.2)
        for label, value in (lines or {}).get(title, {}).items():
            ax.axhline(value, color=STANDARD_STYLE.get(label, "tab:gray"), linewidth=1,
                       linestyle="-." if label == "entropy" else "-", alpha=0.8)
            ax.annotate(label, (1.0, value), xycoords=("axes fraction", "data"), fontsize=7,
                        ha="right", va="bottom", color=STANDARD_STYLE.get(label, "tab:gray"))
        ax.set_title(os.path.basename(title) if title != "corpus mean" else title, fontsize=10)
        ax.set_xlabel("N (projections)")
        ax.set_ylabel(ylabel)
        if log:
            ax.set_yscale("log")
        ax.grid(True, alpha=0.3)
    handles, labels = axes[0].get_legend_handles_labels()
    # The legend in a column of its own on the right, whatever the number of panels.
    width = fig.get_size_inches()[0]
    fig.legend(handles, labels, loc="center right", fontsize=7, ncol=1 if len(labels) <= 34 else 2)
    fig.tight_layout(rect=(0, 0, 1 - 1.8 / width, 1))
    return fig


def save(fig, out, name):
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

    lines = defaultdict(dict)
    for row in baselines:
        if row["status"] == "ok" and row["method"] in STANDARD + ("entropy",):
            lines[row["image"]][row["method"]] = float(row["bpp"])
    images = [i for i in dict.fromkeys(r["image"] for r in results if r["coder"])]
    if images:
        for method in STANDARD + ("entropy",):
            values = [lines[i][method] for i in images if method in lines[i]]
            if len(values) == len(images):
                lines["corpus mean"][method] = sum(values) / len(values)

    for column, name, label, log in (("bpp", "bpp", "bits per pixel", False),
                                     ("seconds", "seconds", "seconds per run", True),
                                     ("bins_per_pixel", "bins_per_pixel", "bins per pixel", False)):
        data, styles = collect(results, column)
        if not styles:
            continue
        panels = [(i, data[i]) for i in images if i in data]
        if len(panels) > 1:
            panels.append(("corpus mean", corpus_mean(data)))
        save(draw(panels, styles, label, lines if column == "bpp" else None, log), out, name)


if __name__ == "__main__":
    main()
