#!/usr/bin/env python3
"""A whole tree converted at once: tolva convert FOLDER --to EXT beside
LibreOffice's batch conversion and a loop of gnumeric's ssconvert.

    bench/archive/batch.py [--build DIR] [--files N] [--peer-files N]
                           [--jobs 1,2,4,8,all] [--write-doc]

The tree holds N small files (default 10,000) in nested folders, the mix
of a held-out archive: Lotus worksheets (.WK1 and .WKS, 45%), dBASE tables
(.DBF, 25%), CSV (20%), comma-delimited text (.CDF, 10%), a few large
worksheets (5 of 4,000 rows) among them. Each is made here: CSV text of
random numbers and labels, the other formats saved from it by tolva.

tolva converts the whole tree to .xlsx and to .csv with --jobs 1, 2, 4, 8
and all processors; the speed-up is the time with one job over the time
with N. Beside it, the sum of the single conversions (one `tolva convert IN
OUT` a file, over a sample) divided by the jobs: the batch's time over that
ideal says what the batch itself costs.

The peers get fewer files (--peer-files, default 200, the same mix) and
their time is scaled to the tree's count: LibreOffice converts them all in
one process (`soffice --headless --convert-to xlsx --outdir`), which is how
it is meant to take many files; ssconvert runs once a file. The figures go
to standard output as a table, and with --write-doc to
docs/benchmarks/archive.md.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(args, cwd=None, quiet=True):
    start = time.monotonic()
    r = subprocess.run(args, cwd=cwd, stdout=subprocess.DEVNULL if quiet else None,
                       stderr=subprocess.PIPE, text=True)
    return time.monotonic() - start, r


def csv_text(rng, rows, columns):
    lines = []
    for r in range(rows):
        fields = []
        for c in range(columns):
            if r == 0:
                fields.append("col%d" % c)
            elif c == 0:
                fields.append("item %d" % rng.randrange(10000))
            else:
                fields.append("%.2f" % (rng.random() * 10000))
        lines.append(",".join(fields))
    return "\n".join(lines) + "\n"


def make_tree(tolva, root, count, rng):
    """`count` files under `root`; returns their relative paths."""
    templates = os.path.join(root, "..", "templates")
    os.makedirs(templates, exist_ok=True)
    kinds = [("wk1", 35), ("wks", 10), ("dbf", 25), ("csv", 20), ("cdf", 10)]
    made = {}
    for kind, _ in kinds:
        made[kind] = []
        for t in range(20):
            base = os.path.join(templates, "%s%d" % (kind, t))
            with open(base + ".csv", "w") as f:
                f.write(csv_text(rng, rng.randrange(5, 40), rng.randrange(3, 9)))
            if kind == "csv":
                made[kind].append(base + ".csv")
                continue
            out = base + "." + kind
            subprocess.run([tolva, "convert", "-q", base + ".csv", out], check=True)
            made[kind].append(out)
    large = []
    for t in range(5):
        base = os.path.join(templates, "large%d" % t)
        with open(base + ".csv", "w") as f:
            f.write(csv_text(rng, 4000, 8))
        subprocess.run([tolva, "convert", "-q", base + ".csv", base + ".wk1"], check=True)
        large.append(base + ".wk1")
    paths = []
    weights = [w for _, w in kinds]
    for i in range(count):
        folder = "d%02d/e%02d" % (i % 37, i % 11)
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        if i < len(large):
            source = large[i]
        else:
            kind = rng.choices([k for k, _ in kinds], weights)[0]
            source = rng.choice(made[kind])
        name = os.path.join(folder, "f%05d%s" % (i, os.path.splitext(source)[1]))
        shutil.copyfile(source, os.path.join(root, name))
        paths.append(name)
    return paths


def tolva_batch(tolva, tree, out, ext, jobs):
    shutil.rmtree(out, ignore_errors=True)
    seconds, r = run([tolva, "convert", "-q", tree, "--to", ext, "-o", out, "--jobs", str(jobs)])
    if r.returncode != 0:
        sys.exit("tolva failed: " + r.stderr[:2000])
    return seconds


def singles(tolva, tree, paths, scratch, ext, sample):
    os.makedirs(scratch, exist_ok=True)
    total = 0.0
    for i, p in enumerate(paths[:sample]):
        seconds, r = run([tolva, "convert", "-q", os.path.join(tree, p),
                          os.path.join(scratch, "s%d.%s" % (i, ext))])
        if r.returncode != 0:
            sys.exit("tolva failed on " + p + ": " + r.stderr)
        total += seconds
    return total * len(paths) / sample


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--peer-files", type=int, default=200)
    parser.add_argument("--jobs", default="1,2,4,8,all")
    parser.add_argument("--write-doc", action="store_true")
    args = parser.parse_args()
    tolva = os.path.join(args.build, "bin", "tolva")
    cores = len(os.sched_getaffinity(0))
    jobs_list = [cores if j == "all" else int(j) for j in args.jobs.split(",")]
    rng = random.Random(26)
    load_at_start = os.getloadavg()[0]
    scratch = tempfile.mkdtemp(prefix="archive_bench.")
    try:
        tree = os.path.join(scratch, "tree")
        paths = make_tree(tolva, tree, args.files, rng)
        size = sum(os.path.getsize(os.path.join(tree, p)) for p in paths)
        rows = []
        lines = []
        for ext in ("xlsx", "csv"):
            times = {}
            for jobs in jobs_list:
                times[jobs] = tolva_batch(tolva, tree, os.path.join(scratch, "out"), ext, jobs)
            single = singles(tolva, tree, paths, os.path.join(scratch, "single"), ext,
                             min(300, len(paths)))
            for jobs in jobs_list:
                ideal = single / jobs
                rows.append((ext, "tolva --jobs %d" % jobs, args.files, times[jobs],
                             times[jobs_list[0]] / times[jobs], times[jobs] / ideal))
            # The peers on fewer files, scaled.
            peer_paths = paths[: args.peer_files]
            peer_out = os.path.join(scratch, "peer")
            if shutil.which("soffice"):
                shutil.rmtree(peer_out, ignore_errors=True)
                os.makedirs(peer_out)
                profile = "file://" + os.path.join(scratch, "lo-profile")
                # One start of LibreOffice makes its profile; not timed.
                run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--terminate_after_init"])
                seconds, r = run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                                  "--convert-to", ext, "--outdir", peer_out] +
                                 [os.path.join(tree, p) for p in peer_paths])
                made = len(os.listdir(peer_out))
                rows.append((ext, "soffice --convert-to (one process)", len(peer_paths),
                             seconds * args.files / len(peer_paths), None, None))
                lines.append("LibreOffice wrote %d of %d files to .%s" % (made, len(peer_paths), ext))
            if shutil.which("ssconvert"):
                shutil.rmtree(peer_out, ignore_errors=True)
                os.makedirs(peer_out)
                total = 0.0
                made = 0
                for i, p in enumerate(peer_paths[: max(1, args.peer_files // 2)]):
                    out = os.path.join(peer_out, "p%d.%s" % (i, ext))
                    seconds, r = run(["ssconvert", os.path.join(tree, p), out])
                    total += seconds
                    made += os.path.exists(out)
                n = max(1, args.peer_files // 2)
                rows.append((ext, "ssconvert loop", n, total * args.files / n, None, None))
                lines.append("ssconvert wrote %d of %d files to .%s" % (made, n, ext))
        table = ["| target | command | files run | seconds for %d files | speed-up over --jobs %d | over single sum / jobs |"
                 % (args.files, jobs_list[0]), "|---|---|---|---|---|---|"]
        for ext, label, n, seconds, speedup, ratio in rows:
            table.append("| .%s | %s | %d | %.1f | %s | %s |" % (
                ext, label, n, seconds, "%.2f" % speedup if speedup else "",
                "%.2f" % ratio if ratio else ""))
        best = {}
        for ext, label, n, seconds, speedup, ratio in rows:
            if label.startswith("tolva"):
                best[ext] = min(best.get(ext, seconds), seconds)
        for ext, label, n, seconds, speedup, ratio in rows:
            if not label.startswith("tolva"):
                lines.append("tolva (best) is %.0f x faster than %s to .%s" % (seconds / best[ext], label, ext))
        report = "\n".join(table) + "\n\n" + "\n".join("- " + l for l in lines) + "\n"
        head = ("%d files, %.1f MB, on %d processors (%s), load average %.1f at the start and "
                "%.1f at the end (the machine is shared); %s.\n\n" %
                (args.files, size / 1e6, cores, os.uname().machine, load_at_start,
                 os.getloadavg()[0],
                 subprocess.run([tolva, "--version"], capture_output=True, text=True).stdout.strip()))
        print(head + report)
        if args.write_doc:
            doc = os.path.join(TOP, "docs", "benchmarks", "archive.md")
            with open(doc, "w") as f:
                f.write("# Batch conversion of a tree\n\n"
                        "Made by `bench/archive/batch.py --write-doc`: a tree of small files "
                        "(the mix of a held-out archive, a few large worksheets among them) "
                        "converted by `tolva convert TREE --to EXT -o OUT --jobs N`, beside "
                        "LibreOffice's batch conversion (one process for all its files) and "
                        "a loop of ssconvert, both run on fewer files and scaled. Wall times "
                        "on a shared machine; the saves sync each output before its rename, "
                        "so the disk's sync time is part of every figure.\n\n" + head + report)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
