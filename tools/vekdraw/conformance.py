#!/usr/bin/env python3
"""Runs vekdraw over an SVG conformance suite and compares with its references.

usage: conformance.py SUITE [--build DIR] [--reference resvg300|suite500]
                            [--jobs N] [--timeout S] [--out DIR] [--only TEXT]

SUITE is a folder with manifest.tsv (name, source path, size, tier,
reference PNGs, features) and, per test, NAME.svg with NAME.<reference>.png.
Every test is rendered at its reference's size, each in its own process
bounded by --timeout seconds.

 - judged tests are compared with the reference by vekdraw_compare: the mean
   absolute difference of premultiplied samples over the image and the worst
   16 x 16 window, in 8-bit levels.  A mean of at most 1 level counts as
   agreement; the rest are listed, worst first.
 - edge tests (invalid values, recursive references, bad path data) are not
   judged by their picture: each must end with status 0, 1 or 2, in time.

Prints the share of judged tests in agreement and exits with 1 when an edge
or judged test crashed or hung, 0 otherwise.
"""
import argparse
import concurrent.futures
import os
import struct
import subprocess
import sys
import tempfile

# Agreement: anti-aliasing differs between renderers by a level or two along
# edges, which averages to about one level over a picture.
MEAN_AGREES = 1.0
# A window this far off is a visible difference (a wrong join, cap, colour).
WINDOW_REAL = 64.0


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    return struct.unpack(">II", head[16:24])


def read_manifest(suite):
    rows = []
    with open(os.path.join(suite, "manifest.tsv"), encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= len(header):
                rows.append(dict(zip(header, fields)))
    return rows


def run_test(row, args, tools, out_dir):
    name = row["name"]
    svg = os.path.join(args.suite, name + ".svg")
    ref = os.path.join(args.suite, name + "." + args.reference + ".png")
    out = os.path.join(out_dir, name.replace("/", "__") + ".png")
    result = {"name": name, "tier": row["tier"], "features": row.get("features", "")}
    try:
        width, height = png_size(ref)
    except (OSError, ValueError) as e:
        result.update(status="no reference", detail=str(e))
        return result
    cmd = [tools["vekdraw"], svg, "-o", out, "--width", str(width), "--height", str(height), "--quiet"]
    try:
        proc = subprocess.run(cmd, capture_output=True, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        result.update(status="hang", detail="no exit within %g s" % args.timeout)
        return result
    stderr = proc.stderr.decode("utf-8", "replace").strip()
    if proc.returncode not in (0, 1, 2):
        result.update(status="crash", detail="status %d: %s" % (proc.returncode, stderr[-300:]))
        return result
    result["exit"] = proc.returncode
    if row["tier"] != "judged":
        result.update(status="clean")
        return result
    if proc.returncode != 0:
        result.update(status="differs", mean=255.0, worst=255.0, detail="exit %d: %s" % (proc.returncode, stderr))
        return result
    cmp = subprocess.run([tools["compare"], out, ref], capture_output=True, timeout=args.timeout)
    if cmp.returncode != 0:
        result.update(status="differs", mean=255.0, worst=255.0, detail=cmp.stderr.decode("utf-8", "replace").strip())
        return result
    mean, worst = (float(v) for v in cmp.stdout.split())
    result.update(mean=mean, worst=worst, status="agrees" if mean <= MEAN_AGREES else "differs")
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("suite", help="folder of the suite (with manifest.tsv)")
    parser.add_argument("--build", default="build", help="build folder holding tools/vekdraw/ (default: build)")
    parser.add_argument("--reference", default="resvg300", help="reference render to compare with (default: resvg300)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds a test may take (default: 20)")
    parser.add_argument("--out", help="folder for the renders (default: a temporary one)")
    parser.add_argument("--only", help="run only tests whose name contains this text")
    args = parser.parse_args()

    tool_dir = os.path.join(args.build, "tools", "vekdraw")
    tools = {"vekdraw": os.path.join(tool_dir, "vekdraw"), "compare": os.path.join(tool_dir, "vekdraw_compare")}
    for path in tools.values():
        if not os.access(path, os.X_OK):
            sys.exit("conformance.py: %s not found: build vekdraw first (--build DIR)" % path)
    rows = [r for r in read_manifest(args.suite) if not args.only or args.only in r["name"]]

    with tempfile.TemporaryDirectory() as tmp:
        out_dir = args.out or tmp
        os.makedirs(out_dir, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda r: run_test(r, args, tools, out_dir), rows))

    judged = [r for r in results if r["tier"] == "judged"]
    edge = [r for r in results if r["tier"] != "judged"]
    agree = [r for r in judged if r["status"] == "agrees"]
    differ = sorted((r for r in judged if r["status"] != "agrees"), key=lambda r: -r.get("mean", 255.0))
    broken = [r for r in results if r["status"] in ("crash", "hang")]

    if judged:
        print("judged: %d of %d within a mean difference of %g level (%.1f %%)"
              % (len(agree), len(judged), MEAN_AGREES, 100.0 * len(agree) / len(judged)))
    clean = [r for r in edge if r["status"] == "clean"]
    print("edge: %d of %d exited cleanly" % (len(clean), len(edge)))
    if differ:
        print("\ndiffering (mean, worst 16x16 window; '!' marks a window over %g):" % WINDOW_REAL)
        for r in differ:
            mark = "!" if r.get("worst", 255.0) > WINDOW_REAL else " "
            extra = "  " + r["detail"] if r.get("detail") else ""
            print("  %7.2f %7.2f %s %s%s" % (r.get("mean", 255.0), r.get("worst", 255.0), mark, r["name"], extra))
    spotty = sorted((r for r in agree if r["worst"] > WINDOW_REAL), key=lambda r: -r["worst"])
    if spotty:
        print("\nwithin the mean but with a window over %g:" % WINDOW_REAL)
        for r in spotty:
            print("  %7.2f %7.2f   %s" % (r["mean"], r["worst"], r["name"]))
    for r in edge:
        if r["status"] != "clean":
            print("edge test not clean: %s: %s %s" % (r["name"], r["status"], r.get("detail", "")))
    for r in broken:
        if r["tier"] == "judged":
            print("judged test broke: %s: %s %s" % (r["name"], r["status"], r.get("detail", "")))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
