#!/bin/sh
# Fingerprint throughput against the usual tools on the same data: our MD5 against md5sum and
# our CRC-32 against python3's zlib.crc32, over one file of SIZE_MB megabytes (default 400)
# made in a temporary folder. Builds Release without sanitizers into BUILD_DIR (default
# build-rel). Times are CPU seconds (user + system), which hold up on a loaded machine; each
# figure is the best of RUNS runs (default 3), with the page cache warm.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-rel}
size_mb=${SIZE_MB:-400}
runs=${RUNS:-3}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOX_SANITIZE=OFF -DNOX_TESTS=OFF >/dev/null
cmake --build "$build" --target fingerprint_bench >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
head -c $((size_mb * 1024 * 1024)) /dev/urandom >"$tmp/data.bin"
cat "$tmp/data.bin" >/dev/null

python3 - "$build/bench/fingerprint_bench" "$tmp/data.bin" "$runs" <<'PY'
import json, os, resource, subprocess, sys, time, zlib

bench, data_path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
size = os.path.getsize(data_path)
mb = size / 1e6

def child_cpu(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

md5sum_s = min(child_cpu(["md5sum", data_path]) for _ in range(runs))

with open(data_path, "rb") as f:
    data = f.read()
zlib_s = float("inf")
for _ in range(runs):
    start = time.process_time()
    zlib.crc32(data)
    zlib_s = min(zlib_s, time.process_time() - start)
del data

out = subprocess.run([bench, "--data=" + data_path, "--benchmark_filter=/file$",
                      "--benchmark_repetitions=%d" % runs, "--benchmark_format=json"],
                     check=True, capture_output=True, text=True).stdout
ours = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") == "iteration":
        name = b["run_name"].split("/")[0]
        ours[name] = max(ours.get(name, 0.0), b["bytes_per_second"] / 1e6)

md5_ours, crc_ours = ours["Md5TextOfBuffer"], ours["Crc32"]
md5_ref, crc_ref = mb / md5sum_s, mb / zlib_s
crc_target = min(1500.0, 0.8 * crc_ref)
print("data: %.0f MB, best of %d runs, CPU time" % (mb, runs))
print("MD5     ours %8.0f MB/s   md5sum      %8.0f MB/s   ratio %.2fx  (target >= 0.90x: %s)"
      % (md5_ours, md5_ref, md5_ours / md5_ref, "met" if md5_ours >= 0.9 * md5_ref else "NOT met"))
print("CRC-32  ours %8.0f MB/s   zlib.crc32  %8.0f MB/s   ratio %.2fx  (target >= %.0f MB/s: %s)"
      % (crc_ours, crc_ref, crc_ours / crc_ref, crc_target, "met" if crc_ours >= crc_target else "NOT met"))
PY
