#!/usr/bin/env python3
"""Checks the package for users.

    check-package.py ZIP CHECKED

ZIP is dist/GapwrightControl-<version>-win32.zip; CHECKED holds the SHA-256
of the DLL that passed the static checks. Prints what failed and exits 1.
"""
import hashlib
import re
import sys
import zipfile

EXPECTED_NAMES = ["GapwrightControl.dll", "LICENSE", "SHA256SUMS", "readme.txt"]
BOM = b"\xef\xbb\xbf"

failures = []


def fail(message):
    failures.append(message)


def check_guide(guide, version):
    if not guide.startswith(BOM):
        fail("readme.txt does not start with a UTF-8 byte-order mark")
    try:
        text = guide[len(BOM):].decode("utf-8")
    except UnicodeDecodeError as error:
        fail(f"readme.txt is not UTF-8: {error}")
        return
    if re.search(r"\r(?!\n)|(?<!\r)\n", text):
        fail("readme.txt has a line end other than CR LF")
    if not text.endswith("\r\n"):
        fail("readme.txt does not end with CR LF")
    if f"Gapwright Control {version}" not in text:
        fail(f"readme.txt does not name version {version}")
    if "@VERSION@" in text:
        fail("readme.txt still holds @VERSION@")
    if not re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", text):
        fail("readme.txt holds no Japanese text")


def check_sums(archive):
    listed = {}
    for line in archive.read("SHA256SUMS").decode("ascii").splitlines():
        digest, name = line.split(maxsplit=1)
        listed[name.lstrip("*")] = digest
    others = [n for n in EXPECTED_NAMES if n != "SHA256SUMS"]
    if sorted(listed) != others:
        fail(f"SHA256SUMS lists {sorted(listed)}, not {others}")
    for name, digest in listed.items():
        if name in archive.namelist():
            actual = hashlib.sha256(archive.read(name)).hexdigest()
            if actual != digest:
                fail(f"SHA256SUMS: {name} has sum {actual}, listed {digest}")


def main(zip_path, checked_path):
    match = re.search(r"GapwrightControl-(\d+\.\d+\.\d+)-win32\.zip$", zip_path)
    if not match:
        fail(f"{zip_path}: not named GapwrightControl-<version>-win32.zip")
        version = "?"
    else:
        version = match.group(1)
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
        if names != EXPECTED_NAMES:
            fail(f"entries are {names}, not {EXPECTED_NAMES}")
        for entry in archive.infolist():
            if entry.date_time != (2026, 1, 1, 0, 0, 0):
                fail(f"{entry.filename}: time {entry.date_time} is not the fixed one")
        if "readme.txt" in names:
            check_guide(archive.read("readme.txt"), version)
        if "GapwrightControl.dll" in names:
            with open(checked_path) as f:
                checked = f.read().strip()
            packed = hashlib.sha256(archive.read("GapwrightControl.dll")).hexdigest()
            if packed != checked:
                fail(f"the DLL in the package ({packed}) is not the one checked ({checked})")
        if "SHA256SUMS" in names:
            check_sums(archive)
    for message in failures:
        print(f"check-package: {zip_path}: {message}", file=sys.stderr)
    if failures:
        return 1
    print(f"check-package: {zip_path}: {', '.join(names)}; guide UTF-8 with BOM, CR LF; "
          f"DLL {checked[:16]}... as checked")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: check-package.py ZIP CHECKED")
    sys.exit(main(sys.argv[1], sys.argv[2]))
