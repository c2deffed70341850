"""Prints gcovr's summaries as one table: lines and branches per folder, and in all.

Usage: coverage_table.py SUMMARY.json SUMMARY_WITHOUT_THROW_BRANCHES.json
"""
import json
import os
import sys
from collections import defaultdict


def per_folder(path):
    with open(path, encoding="utf-8") as summary:
        files = json.load(summary)["files"]
    folders = defaultdict(lambda: [0, 0, 0, 0])
    for entry in files:
        folder = os.path.dirname(entry["filename"]) or "."
        for key in (folder, "all of src/"):
            totals = folders[key]
            totals[0] += entry["line_covered"]
            totals[1] += entry["line_total"]
            totals[2] += entry["branch_covered"]
            totals[3] += entry["branch_total"]
    return folders


def share(covered, total):
    return f"{100.0 * covered / total:5.1f} % {covered:>5}/{total:<5}" if total else "    -" + " " * 14


def main():
    every, no_throw = per_folder(sys.argv[1]), per_folder(sys.argv[2])
    names = sorted(key for key in every if key != "all of src/") + ["all of src/"]
    width = max(len(name) for name in names)
    print(f"{'folder':<{width}}  {'lines':<21} {'branches':<21} {'branches, no throw':<21}")
    for name in names:
        lines_covered, lines, branches_covered, branches = every[name]
        nothrow = no_throw.get(name, [0, 0, 0, 0])
        print(f"{name:<{width}}  {share(lines_covered, lines)} {share(branches_covered, branches)}"
              f" {share(nothrow[2], nothrow[3])}")


if __name__ == "__main__":
    main()
