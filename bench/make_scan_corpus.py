#!/usr/bin/env python3
"""Writes a folder tree for the scan benchmark, the same for the same seed and sizes.

The mix resembles a well-used data drive: many files under 1 KiB that the file check skips,
most between 1,025 and 3,145,727 bytes (the window the check reads and fingerprints), a few
larger ones it skips again, and some hundreds of minimal PE images among the examined files so
that the executable tests run too. Window sizes centre on a few KiB with a long tail, placed so
that the examined files add up to the asked byte total.

Every name is lower case (the walk lowers paths) and no file lies in the root (root files are
left to the root sweep); names avoid everything the disinfection looks for, so a scan removes
nothing and the corpus can be scanned again and again.

Prints a JSON summary on stdout. With --hdb it also writes a small hash database for clamscan
whose entries name a few of the corpus files.
"""
import argparse
import hashlib
import json
import math
import os
import random
import struct
import sys

SMALLEST_EXAMINED = 1025
LARGEST_EXAMINED = 3145727
LARGEST_FILE = 20 * 1024 * 1024
MAX_DEPTH = 6
POOL_SIZE = 32 * 1024 * 1024

FOLDER_WORDS = ["docs", "photos", "music", "work", "projects", "backup", "archive", "reports", "data",
                "scans", "misc", "old", "new", "src", "build", "notebooks", "travel", "school", "papers",
                "video", "tools", "setup", "drivers", "games", "share", "temp", "export", "import"]
FILE_WORDS = ["report", "invoice", "img", "dsc", "scan", "letter", "notes", "track", "budget", "draft",
              "summary", "minutes", "plan", "photo", "chart", "table", "readme", "log", "list", "memo"]
DATA_EXTENSIONS = [".doc", ".docx", ".xls", ".pdf", ".jpg", ".png", ".mp3", ".zip", ".txt", ".dat",
                   ".bin", ".ppt", ".csv", ".rar", ".gif"]
PE_EXTENSIONS = [".exe", ".dll"]


def window_sizes(rng, count, total):
    """`count` sizes in the examined window adding up to about `total` bytes.

    On a logarithmic scale the sizes follow a smooth hump inside the window (a logistic of a
    normal draw), so there are many files of a few KiB and fewer of hundreds of KiB and more.
    The hump's centre is found by bisection on the drawn values themselves, so the total is
    met for this draw, not merely on average.
    """
    if count == 0:
        return []
    draws = [rng.gauss(0.0, 1.0) for _ in range(count)]
    span = math.log(LARGEST_EXAMINED / SMALLEST_EXAMINED)

    def sizes_for(centre):
        return [int(SMALLEST_EXAMINED * math.exp(span / (1.0 + math.exp(-(centre + z))))) for z in draws]

    low, high = -30.0, 30.0
    for _ in range(80):
        middle = (low + high) / 2
        if sum(sizes_for(middle)) > total:
            high = middle
        else:
            low = middle
    return sizes_for((low + high) / 2)


def pe_header(rng, size, dll):
    """A minimal valid 32-bit PE image header of 0x200 bytes for a file of `size` bytes: DOS
    header with e_lfanew, "PE\\0\\0", COFF header, PE32 optional header with 16 empty data
    directories, and one code section holding the rest of the file."""
    e_lfanew = 0x80
    file_alignment, section_alignment = 0x200, 0x1000
    raw_size = (size - 0x200) // file_alignment * file_alignment
    virtual_size = size - 0x200
    image_size = section_alignment + (virtual_size + section_alignment - 1) // section_alignment * section_alignment
    characteristics = 0x0102 | (0x2000 if dll else 0)

    dos = bytearray(e_lfanew)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, e_lfanew)
    coff = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 1, rng.getrandbits(31), 0, 0, 224, characteristics)
    optional = struct.pack(
        "<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
        0x10B, 6, 0, raw_size, 0, 0, section_alignment, section_alignment, section_alignment,
        0x400000 if not dll else 0x10000000, section_alignment, file_alignment,
        4, 0, 0, 0, 4, 0, 0, image_size, 0x200, 0, 2, 0,
        0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += bytes(16 * 8)
    section = struct.pack("<8sIIIIIIHHI", b".text", virtual_size, section_alignment, raw_size, 0x200,
                          0, 0, 0, 0, 0x60000020)
    header = bytes(dos) + coff + optional + section
    return header + bytes(0x200 - len(header))


def build_folders(rng, count):
    """Relative folder paths (the root excluded), each parent listed before its children."""
    folders = []
    depth = {"": 0}
    names_used = {"": set()}
    candidates = [""]
    for _ in range(count):
        # Shallow folders are picked more often, as on real drives, yet chains reach MAX_DEPTH.
        parent = candidates[int(len(candidates) * rng.random() ** 1.5)]
        while True:
            name = "%s%d" % (rng.choice(FOLDER_WORDS), rng.randrange(1000))
            if name not in names_used[parent]:
                break
        names_used[parent].add(name)
        path = os.path.join(parent, name) if parent else name
        folders.append(path)
        depth[path] = depth[parent] + 1
        names_used[path] = set()
        if depth[path] < MAX_DEPTH:
            candidates.append(path)
    return folders


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("corpus", help="folder to fill (created; must be empty or absent)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--files", type=int, default=50000)
    parser.add_argument("--folders", type=int, help="default: files / 16")
    parser.add_argument("--examined-mb", type=float, help="bytes in the examined window, in MB (1e6); "
                        "default: 32,000 bytes per file")
    parser.add_argument("--small-share", type=float, default=0.22, help="share of files under 1,025 bytes")
    parser.add_argument("--large-files", type=int, help="files above the window; default: files / 500")
    parser.add_argument("--pe-files", type=int, help="PE images among the examined files; default: files / 125")
    parser.add_argument("--hdb", help="write a clamscan hash database naming a few corpus files here")
    args = parser.parse_args()

    files = max(1, args.files)
    folder_count = args.folders if args.folders is not None else max(1, files // 16)
    examined_total = int((args.examined_mb if args.examined_mb is not None else files * 0.032) * 1e6)
    large_count = args.large_files if args.large_files is not None else files // 500
    small_count = int(files * args.small_share)
    window_count = max(0, files - small_count - large_count)
    pe_count = min(window_count, args.pe_files if args.pe_files is not None else max(1, files // 125))

    rng = random.Random(args.seed)
    pool = rng.randbytes(POOL_SIZE)
    pool = memoryview(pool + pool[:LARGEST_FILE])

    # The window's edges are part of every corpus: the sizes just outside are never examined.
    small = [1024] + [rng.randrange(0, 1025) for _ in range(small_count - 1)] if small_count else []
    large = ([LARGEST_EXAMINED + 1] if large_count else []) + [
        int(math.exp(rng.uniform(math.log(LARGEST_EXAMINED + 1), math.log(LARGEST_FILE))))
        for _ in range(large_count - 1)]
    window = window_sizes(rng, window_count, examined_total)
    if window_count >= 2:
        window[0], window[1] = SMALLEST_EXAMINED, LARGEST_EXAMINED
    pe_indices = set(rng.sample(range(window_count), pe_count))

    entries = [(size, False) for size in small] + [(size, False) for size in large]
    entries += [(size, i in pe_indices) for i, size in enumerate(window)]
    rng.shuffle(entries)

    os.makedirs(args.corpus, exist_ok=False)
    folders = build_folders(rng, folder_count)
    for folder in folders:
        os.mkdir(os.path.join(args.corpus, folder))

    names_used = {folder: set() for folder in folders}
    hdb_candidates = []
    total_bytes = 0
    for number, (size, pe) in enumerate(entries):
        folder = rng.choice(folders)
        extension = rng.choice(PE_EXTENSIONS if pe else DATA_EXTENSIONS)
        while True:
            name = "%s%d%s" % (rng.choice(FILE_WORDS), rng.randrange(100000), extension)
            if name not in names_used[folder]:
                break
        names_used[folder].add(name)
        path = os.path.join(args.corpus, folder, name)
        # A unique start makes every file's content differ even where pool slices overlap.
        head = (pe_header(rng, size, extension == ".dll") if pe else b"") + rng.randbytes(16)
        head = head[:size]
        offset = rng.randrange(POOL_SIZE)
        with open(path, "wb") as out:
            out.write(head)
            out.write(pool[offset:offset + size - len(head)])
        total_bytes += size
        if SMALLEST_EXAMINED <= size <= 64 * 1024 and len(hdb_candidates) < 3:
            hdb_candidates.append((path, size))

    if args.hdb:
        with open(args.hdb, "w") as out:
            for index, (path, size) in enumerate(hdb_candidates):
                with open(path, "rb") as f:
                    digest = hashlib.md5(f.read()).hexdigest()
                out.write("%s:%d:Noxbench.Test.Sig-%d\n" % (digest, size, index + 1))
            # Two entries that match nothing here, so the database is not only hits.
            for index in range(2):
                out.write("%s:%d:Noxbench.Test.Absent-%d\n" % (rng.randbytes(16).hex(), 4096 + index, index + 1))

    window_sizes_drawn = [size for size, _ in entries if SMALLEST_EXAMINED <= size <= LARGEST_EXAMINED]
    json.dump({
        "seed": args.seed,
        "files": len(entries),
        "folders": len(folders),
        "max_depth": max(folder.count(os.sep) + 1 for folder in folders),
        "small_files": len(small),
        "large_files": len(large),
        "examined_files": len(window_sizes_drawn),
        "examined_bytes": sum(window_sizes_drawn),
        "median_examined_size": sorted(window_sizes_drawn)[len(window_sizes_drawn) // 2] if window_sizes_drawn else 0,
        "pe_files": pe_count,
        "total_bytes": total_bytes,
        "hdb_hits": len(hdb_candidates) if args.hdb else 0,
    }, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
