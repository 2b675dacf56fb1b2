#!/bin/sh
# What a removal's backup costs as removals and backups pile up: each backup should cost the
# same whether it is the program's first or its ten-thousandth, and whatever the backup folder
# held before.
#
# Builds the program in Release without sanitizers into BUILD_DIR (default build-rel), then
# times silent quick scans (`noxwatch /s /f`) of a removable drive whose one folder holds
# SMALL (default 100) and then LARGE (default 10,000) copies of the program's test file, each
# removed with its backup; and a scan removing SMALL threats beside a backup folder already
# holding OLD (default 10,000) backups, against the first, beside an empty one. Each scan starts
# from fresh copies of its drive and backup folder and runs RUNS times (default 3); the best
# wall time counts. Prints the times per removal and their ratios: 1.0 means that a removal
# costs the same however many come before it or lie in the folder, 100 that the cost grows
# with their number (LARGE / SMALL = 100 by default).
#
# Settings: SMALL, LARGE, OLD, RUNS, BUILD_DIR, TMPDIR (where the temporary folder goes). Needs
# python3.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-rel}
small=${SMALL:-100}
large=${LARGE:-10000}
old=${OLD:-10000}
runs=${RUNS:-3}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOX_SANITIZE=OFF -DNOX_TESTS=OFF >/dev/null
cmake --build "$build" --target noxwatch >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

python3 - "$build/noxwatch" "$root" "$tmp" "$small" "$large" "$old" "$runs" <<'PY'
import json, os, shutil, subprocess, sys, time

program, root, tmp = sys.argv[1], sys.argv[2], sys.argv[3]
small, large, old, runs = (int(a) for a in sys.argv[4:8])
sys.path.insert(0, os.path.join(root, "data", "signatures"))
from make_test_file import test_file_bytes  # noqa: E402

THREAT = test_file_bytes()

def make_drive(folder, count):
    threats = os.path.join(folder, "threats")
    os.makedirs(threats)
    for i in range(count):
        with open(os.path.join(threats, "worm%05d.txt" % i), "wb") as f:
            f.write(THREAT)

def make_old_backups(folder, count):
    """Backups with their records as an earlier run leaves them, of files of other names."""
    os.makedirs(folder)
    for i in range(count):
        name = "old%05d.exe_%d" % (i, 1000 + i)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"MZ old backup %d" % i)
        with open(os.path.join(folder, name + ".json"), "w") as f:
            json.dump({"path": "E:\\\\old%05d.exe" % i, "serial": 1, "md5": "0" * 32, "size": 16}, f)

def scan(name, threats, old_backups):
    """Best wall time of RUNS scans, each from fresh copies of the drive and backup folder."""
    template = os.path.join(tmp, name + ".template")
    make_drive(os.path.join(template, "e"), threats)
    if old_backups:
        make_old_backups(os.path.join(template, "program", "BackFiles"), old_backups)
    best = None
    for _ in range(runs):
        work = os.path.join(tmp, name)
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(template, work, symlinks=True)
        folder = os.path.join(work, "program")
        os.makedirs(folder, exist_ok=True)
        copy = os.path.join(folder, "noxwatch")
        shutil.copy2(program, copy)
        for sub in ("run", "state", "units"):
            os.mkdir(os.path.join(work, sub), 0o700)
        env = {k: v for k, v in os.environ.items() if not k.startswith("NOXWATCH_")}
        env.update(NOXWATCH_DRIVES="E=removable:" + os.path.join(work, "e"),
                   NOXWATCH_REGISTRY=os.path.join(work, "registry.sqlite3"),
                   NOXWATCH_UNIT_FOLDER=os.path.join(work, "units"),
                   XDG_RUNTIME_DIR=os.path.join(work, "run"), XDG_STATE_HOME=os.path.join(work, "state"),
                   LC_ALL="C.UTF-8")
        report = os.path.join(work, "r.json")
        start = time.monotonic()
        result = subprocess.run([copy, "/s", "/f", "/report", report], env=env, cwd=work,
                                stdin=subprocess.DEVNULL, capture_output=True)
        wall = time.monotonic() - start
        if result.returncode != 0:
            sys.exit("%s: the scan ended with %d: %s" % (name, result.returncode, result.stderr.decode(errors="replace")))
        with open(report) as f:
            removals = json.load(f)["removals"]
        backups = [r["backup"] for r in removals if r["status"] == "deleted" and r.get("backup")]
        if len(removals) != threats or len(set(backups)) != threats:
            sys.exit("%s: %d removals and %d backups instead of %d each" % (name, len(removals), len(set(backups)), threats))
        best = wall if best is None else min(best, wall)
    shutil.rmtree(os.path.join(tmp, name), ignore_errors=True)
    shutil.rmtree(template, ignore_errors=True)
    return best

def line(what, wall, count):
    print("%-44s %8.2f s %8.2f ms per removal" % (what, wall, 1000 * wall / count))
    return wall / count

print("best of %d runs; every removal with its backup and record" % runs)
few = line("%d threats in one folder" % small, scan("small", small, 0), small)
many = line("%d threats in one folder" % large, scan("large", large, 0), large)
crowded = line("%d threats beside %d old backups" % (small, old), scan("crowded", small, old), small)
print("per removal, %d threats / %d:           %.2fx  (1.0: linear; %.0f: quadratic)" % (large, small, many / few, large / small))
print("per removal, %d old backups / none:     %.2fx  (1.0: the old backups cost nothing per removal)" % (old, crowded / few))
PY
