#!/bin/sh
# Full-scan throughput of the program against md5sum and clamscan on the same generated tree,
# with the page cache warm and then cold.
#
# Builds the program in Release without sanitizers into BUILD_DIR (default build-rel), writes a
# corpus of FILES files (default 50,000) with make_scan_corpus.py into a temporary folder, maps
# it as the fixed drive F: and runs `noxwatch /s /a /report`, at the default thread count and
# with `/threads 1` (the scan on one core) beside it. md5sum reads exactly the files the
# file check examines (1,025 to 3,145,727 bytes); clamscan walks the whole corpus with a small
# hash database of its own.
#
# Warm: each tool runs once untimed with the page cache warm, then RUNS times (default 3), the
# program and md5sum in turn; the best wall time counts, CPU time and peak memory are shown
# beside it.
#
# Cold, as a stick just plugged in: the page cache is dropped before every run, which only root
# may do (the cold runs are skipped, saying why, otherwise). The program, at the default thread
# count and with /threads 1, runs beside cat reading the examined files with one reader and
# with four in parallel (what the device gives) and md5sum, COLD_RUNS rounds (default RUNS),
# each round starting with the next tool; the median wall time counts.
#
# Settings: FILES, SEED (default 1), EXAMINED_MB (bytes the check examines, default 32,000 per
# file), RUNS, COLD (0: no cold runs), COLD_RUNS, BUILD_DIR, TMPDIR (where the temporary folder
# goes), SKIP_CLAMSCAN (1: without clamscan). Needs python3 and clamscan.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-rel}
files=${FILES:-50000}
seed=${SEED:-1}
runs=${RUNS:-3}
cold=${COLD:-1}
cold_runs=${COLD_RUNS:-$runs}

skip_clam=${SKIP_CLAMSCAN:-0}
[ "$skip_clam" = 1 ] || command -v clamscan >/dev/null || { echo "scan.sh: clamscan is missing (apt-get install clamav)" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOX_SANITIZE=OFF -DNOX_TESTS=OFF >/dev/null
cmake --build "$build" --target noxwatch >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
echo "writing the corpus (FILES=$files, SEED=$seed) in $tmp" >&2
set -- "$tmp/corpus" --seed "$seed" --files "$files" --hdb "$tmp/bench.hdb"
if [ -n "${EXAMINED_MB:-}" ]; then set -- "$@" --examined-mb "$EXAMINED_MB"; fi
python3 "$root/bench/make_scan_corpus.py" "$@" >"$tmp/corpus.json"

python3 - "$build/noxwatch" "$tmp" "$runs" "$skip_clam" "$cold" "$cold_runs" <<'PY'
import json, os, statistics, subprocess, sys, time

program, tmp, runs, skip_clam = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
cold, cold_runs = sys.argv[5] != "0", int(sys.argv[6])
corpus = os.path.join(tmp, "corpus")
with open(os.path.join(tmp, "corpus.json")) as f:
    facts = json.load(f)

def corpus_files():
    for folder, _, names in os.walk(corpus):
        for name in names:
            yield os.path.join(folder, name)

# The file check reads files of 1,025 to 3,145,727 bytes: md5sum gets exactly those.
examined = sorted(p for p in corpus_files() if 1025 <= os.path.getsize(p) <= 3145727)
examined_bytes = sum(os.path.getsize(p) for p in examined)
examined_list = os.path.join(tmp, "examined.lst")
with open(examined_list, "wb") as f:
    f.write(b"".join(os.fsencode(p) + b"\0" for p in examined))
all_files = sorted(corpus_files())
subprocess.run(["xargs", "-0", "cat"], input=b"".join(os.fsencode(p) + b"\0" for p in all_files),
               stdout=subprocess.DEVNULL, check=True)

def run_once(command, env=None, ok_codes=(0,), output=os.devnull):
    """Wall seconds, CPU seconds and peak RSS (KiB) of one run, its children included. GNU time
    starts the command: a child of this script would carry the script's own peak RSS with it."""
    usage = os.path.join(tmp, "usage.txt")
    with open(os.path.join(tmp, "stderr.txt"), "w+b") as errors, open(output, "wb") as out:
        start = time.monotonic()
        code = subprocess.run(["/usr/bin/time", "-o", usage, "-f", "%U %S %M"] + command,
                              env=env, stdout=out, stderr=errors).returncode
        wall = time.monotonic() - start
        if code not in ok_codes:
            errors.seek(0)
            sys.exit("%s ended with %d:\n%s" % (command[0], code, errors.read().decode(errors="replace")))
    with open(usage) as f:
        user, system, rss = f.read().split()[-3:]
    return wall, float(user) + float(system), int(rss)

def best_of(results):
    return min(r[0] for r in results), min(r[1] for r in results), max(r[2] for r in results)

def best(command, **kwargs):
    run_once(command, **kwargs)
    return best_of([run_once(command, **kwargs) for _ in range(runs)])

def best_alternating(commands):
    """Each command once untimed, then the commands in turn, RUNS rounds: a machine that gets
    busier or quieter meanwhile weighs on all of them alike."""
    for command, kwargs in commands:
        run_once(command, **kwargs)
    results = [[] for _ in commands]
    for _ in range(runs):
        for i, (command, kwargs) in enumerate(commands):
            results[i].append(run_once(command, **kwargs))
    return [best_of(r) for r in results]

report = os.path.join(tmp, "r.json")
env = dict(os.environ)
env.pop("NOXWATCH_WINDOWS", None)
env.pop("NOXWATCH_ANSWERS", None)
env.update(NOXWATCH_DRIVES="F=fixed:" + corpus,
           NOXWATCH_REGISTRY=os.path.join(tmp, "registry.sqlite3"),
           NOXWATCH_UNIT_FOLDER=os.path.join(tmp, "units"),
           XDG_RUNTIME_DIR=os.path.join(tmp, "run"),
           XDG_STATE_HOME=os.path.join(tmp, "state"))
os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
os.mkdir(env["XDG_STATE_HOME"])

one_report = os.path.join(tmp, "r1.json")
ours, one_thread, md5sum = best_alternating([
    ([program, "/s", "/a", "/report", report], {"env": env}),
    ([program, "/s", "/a", "/threads", "1", "/report", one_report], {"env": env}),
    (["xargs", "-0", "-a", examined_list, "md5sum"], {}),
])
with open(report) as f:
    counters = json.load(f)["counters"]
with open(one_report) as f:
    if json.load(f)["counters"] != counters:
        sys.exit("the scan with /threads 1 counted otherwise than the default one")
if not skip_clam:
    clam_out = os.path.join(tmp, "clamscan.out")
    # clamscan ends with 1 when it found something: the database names a few corpus files.
    clam = best(["clamscan", "-r", "--no-summary", "-d", os.path.join(tmp, "bench.hdb"), corpus],
                ok_codes=(0, 1), output=clam_out)
    with open(clam_out) as f:
        clam_hits = sum(1 for line in f if line.rstrip().endswith(" FOUND"))

mb = examined_bytes / 1e6
def line(name, result):
    wall, cpu, rss = result
    print("%-9s %8.2f s wall %8.2f s CPU %8.0f MB/s %8.1f MiB peak" % (name, wall, cpu, mb / wall, rss / 1024))

print("corpus: %d files in %d folders (depth up to %d), %.0f MB in all; %d PE images"
      % (facts["files"], facts["folders"], facts["max_depth"], facts["total_bytes"] / 1e6, facts["pe_files"]))
print("examined: %d files, %.0f MB (median %d bytes); best of %d runs, warm cache; MB/s over the examined bytes"
      % (len(examined), mb, facts["median_examined_size"], runs))
line("noxwatch", ours)
line("1 thread", one_thread)
line("md5sum", md5sum)
if not skip_clam:
    line("clamscan", clam)
md5_ratio = md5sum[0] / ours[0]
print("noxwatch / md5sum    %.2fx (CPU %.2fx; 1 thread %.2fx)  target >= 1.5x: %s"
      % (md5_ratio, md5sum[1] / ours[1], md5sum[0] / one_thread[0], "met" if md5_ratio >= 1.5 else "NOT met"))
if not skip_clam:
    clam_ratio = clam[0] / ours[0]
    print("noxwatch / clamscan  %.2fx (CPU %.2fx; 1 thread %.2fx)  target >= 25x: %s"
          % (clam_ratio, clam[1] / ours[1], clam[0] / one_thread[0], "met" if clam_ratio >= 25 else "NOT met"))
print("noxwatch peak memory %.1f MiB (1 thread %.1f MiB)  target < 48 MiB: %s"
      % (ours[2] / 1024, one_thread[2] / 1024, "met" if ours[2] < 48 * 1024 else "NOT met"))
scanned = counters.get("scanned")
print("report: scanned %s, found %s; %s" % (scanned, counters.get("found"),
      "equals the examined count" if scanned == len(examined) else "DIFFERS from the examined count %d" % len(examined)))
if not skip_clam:
    print("clamscan hits: %d of %d in its database" % (clam_hits, facts["hdb_hits"]))

DROP_CACHES = "/proc/sys/vm/drop_caches"

def drop_page_cache():
    subprocess.run(["sync"], check=True)
    with open(DROP_CACHES, "w") as f:
        f.write("3\n")

def why_not_cold():
    """None when the page cache can be dropped here, else why not."""
    if not cold:
        return "COLD=0"
    if os.geteuid() != 0:
        return "dropping the page cache needs root"
    try:
        drop_page_cache()
    except OSError as error:
        return "%s cannot be written here (%s)" % (DROP_CACHES, error.strerror)
    return None

def median_rotated_cold(commands):
    """COLD_RUNS rounds, the page cache dropped before every run; round i starts with command i,
    so that none always runs first after the drop or right after another tool."""
    results = [[] for _ in commands]
    for round_ in range(cold_runs):
        for step in range(len(commands)):
            i = (round_ + step) % len(commands)
            command, kwargs = commands[i]
            drop_page_cache()
            results[i].append(run_once(command, **kwargs))
    return [(statistics.median(r[0] for r in rs), statistics.median(r[1] for r in rs), max(r[2] for r in rs))
            for rs in results]

print()
skipped = why_not_cold()
if skipped:
    print("cold: skipped, %s" % skipped)
else:
    cold_report, cold_one_report = os.path.join(tmp, "cold.json"), os.path.join(tmp, "cold1.json")
    cold_ours, cold_one, cat_one, cat_four, cold_md5 = median_rotated_cold([
        ([program, "/s", "/a", "/report", cold_report], {"env": env}),
        ([program, "/s", "/a", "/threads", "1", "/report", cold_one_report], {"env": env}),
        (["xargs", "-0", "-a", examined_list, "cat"], {}),
        (["xargs", "-0", "-a", examined_list, "-P", "4", "-n", "256", "cat"], {}),
        (["xargs", "-0", "-a", examined_list, "md5sum"], {}),
    ])
    for path in (cold_report, cold_one_report):
        with open(path) as f:
            if json.load(f)["counters"] != counters:
                sys.exit("a cold scan counted otherwise than the warm one")
    print("cold: page cache dropped before each run; median of %d rounds, rotated; MB/s over the examined bytes"
          % cold_runs)
    line("noxwatch", cold_ours)
    line("1 thread", cold_one)
    line("cat", cat_one)
    line("cat x4", cat_four)
    line("md5sum", cold_md5)
    four_ratio = cold_ours[0] / cat_four[0]
    print("noxwatch / cat x4     %.2fx its time (cat, one reader %.2fx)  target <= 1.2x: %s"
          % (four_ratio, cold_ours[0] / cat_one[0], "met" if four_ratio <= 1.2 else "NOT met"))
    one_ratio = cold_one[0] / cold_md5[0]
    print("1 thread / md5sum     %.2fx its time  target <= 1.0x: %s"
          % (one_ratio, "met" if one_ratio <= 1.0 else "NOT met"))
    print("cold reports: both count as the warm one")

left = sum(1 for _ in corpus_files())
if left != facts["files"]:
    print("WARNING: the corpus holds %d files after the runs instead of %d" % (left, facts["files"]))
PY
