#!/usr/bin/env python3
"""Checks the package for users.

    check-package.py ZIP CHECKED [TOOL_CHECKED]

ZIP is dist/GapwrightControl-<version>-win32.zip; CHECKED holds the SHA-256
of the DLL that passed the static checks, TOOL_CHECKED that of the
gapwright.exe that passed the cross-check (scripts/test-windows writes
build/win64/gapwright.exe.checked, the default where it exists): then the
package must hold that exe. The release time is
SOURCE_DATE_EPOCH when set, else the time of the clone's last commit, as
scripts/package takes it. Prints what failed and exits 1.
"""
import hashlib
import os
import re
import subprocess
import sys
import time
import zipfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FILES = ["GapwrightControl.dll", "LICENSE.txt", "SHA256SUMS.txt", "readme.txt"]
TOOL_FOLDER = "gapwright-x64/"
TOOL = TOOL_FOLDER + "gapwright.exe"
CRLF_FILES = ["LICENSE.txt", "SHA256SUMS.txt", "readme.txt"]
BOM = b"\xef\xbb\xbf"
HEADER = ["ソフト名", "バージョン", "種別", "作者", "公開日", "連絡先"]
SECTIONS = ["概要", "ファイル構成", "動作環境", "インストール", "使い方", "コマンドラインで使う", "注意事項",
            "アンインストール", "免責事項", "不具合の報告", "更新履歴", "著作権・ライセンス"]

failures = []


def fail(message):
    failures.append(message)


def release_epoch():
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    out = subprocess.run(["git", "-C", TOP, "log", "-1", "--format=%ct"],
                         capture_output=True, text=True, check=True).stdout
    return int(out)


def check_line_ends(name, data):
    if re.search(rb"\r(?!\n)|(?<!\r)\n", data):
        fail(f"{name} has a line end other than CR LF")
    if not data.endswith(b"\r\n"):
        fail(f"{name} does not end with CR LF")


def check_guide(guide, version, date, files):
    if not guide.startswith(BOM):
        fail("readme.txt does not start with a UTF-8 byte-order mark")
    try:
        text = guide[len(BOM):].decode("utf-8").replace("\r\n", "\n")
    except UnicodeDecodeError as error:
        fail(f"readme.txt is not UTF-8: {error}")
        return
    if "@" in text:
        fail(f"readme.txt still holds a placeholder: {re.findall(r'@[A-Z_]*@?', text)}")
    # The header block, each field in order on a line of its own.
    fields = re.findall(r"^【(.+?)】(.*)$", text, re.MULTILINE)
    if [name for name, _ in fields] != HEADER:
        fail(f"readme.txt's header fields are {[n for n, _ in fields]}, not {HEADER}")
    values = dict(fields)
    expected = {"ソフト名": "Gapwright Control", "バージョン": version, "公開日": date}
    for name, value in expected.items():
        if values.get(name) != value:
            fail(f"readme.txt: 【{name}】 is {values.get(name)!r}, not {value!r}")
    if not re.search(r"フリーソフト.*MIT", values.get("種別", "")):
        fail(f"readme.txt: 【種別】 does not say フリーソフト and MIT: {values.get('種別')!r}")
    sections = re.findall(r"^■ (.+)$", text, re.MULTILINE)
    if sections != SECTIONS:
        fail(f"readme.txt's sections are {sections}, not {SECTIONS}")
    if not re.search(rf"^  {re.escape(version)}（{re.escape(date)}）$", text, re.MULTILINE):
        fail(f"readme.txt's history has no entry {version}（{date}）")
    for name in files:
        if not re.search(rf"^ +{re.escape(name.split('/')[-1])} ", text, re.MULTILINE):
            fail(f"readme.txt's file list does not name {name}")
    if TOOL in files and not re.search(r"^■ コマンドラインで使う$", text, re.MULTILINE):
        fail("readme.txt has no section コマンドラインで使う for gapwright.exe")


def check_sums(archive, folder, files):
    listed = {}
    for line in archive.read(folder + "SHA256SUMS.txt").decode("ascii").splitlines():
        digest, name = line.split(maxsplit=1)
        listed[name.lstrip("*")] = digest
    others = sorted(n for n in files if n != "SHA256SUMS.txt")
    if sorted(listed) != others:
        fail(f"SHA256SUMS.txt lists {sorted(listed)}, not {others}")
    for name, digest in listed.items():
        if folder + name in archive.namelist():
            actual = hashlib.sha256(archive.read(folder + name)).hexdigest()
            if actual != digest:
                fail(f"SHA256SUMS.txt: {name} has sum {actual}, listed {digest}")


def check_packed(archive, name, checked_path, what):
    """The packed file's sum against the one its checks wrote; returns that sum."""
    with open(checked_path) as f:
        checked = f.read().strip()
    packed = hashlib.sha256(archive.read(name)).hexdigest()
    if packed != checked:
        fail(f"the {what} in the package ({packed}) is not the one checked ({checked})")
    return checked


def main(zip_path, checked_path, tool_checked_path):
    match = re.search(r"GapwrightControl-(\d+\.\d+\.\d+)-win32\.zip$", zip_path)
    if not match:
        fail(f"{zip_path}: not named GapwrightControl-<version>-win32.zip")
        version = "?"
    else:
        version = match.group(1)
    epoch = release_epoch()
    date = time.strftime("%Y/%m/%d", time.gmtime(epoch))
    # Zip entries keep local time in steps of two seconds; ours is UTC.
    when = time.gmtime(epoch)[:5] + (time.gmtime(epoch)[5] // 2 * 2,)
    folder = f"GapwrightControl-{version}/"
    checked = "?"
    files = FILES + ([TOOL] if tool_checked_path else [])
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
        folders = [TOOL_FOLDER] if tool_checked_path else []
        expected_names = [folder] + [folder + n for n in sorted(files + folders)]
        if names != expected_names:
            fail(f"entries are {names}, not {expected_names}")
        for entry in archive.infolist():
            if entry.date_time != when:
                fail(f"{entry.filename}: time {entry.date_time}, not the release commit's {when}")
        for name in CRLF_FILES:
            if folder + name in names:
                check_line_ends(name, archive.read(folder + name))
        if folder + "readme.txt" in names:
            check_guide(archive.read(folder + "readme.txt"), version, date, files)
        if folder + "LICENSE.txt" in names:
            with open(os.path.join(TOP, "LICENSE"), "rb") as f:
                license_text = f.read()
            if archive.read(folder + "LICENSE.txt").replace(b"\r\n", b"\n") != license_text:
                fail("LICENSE.txt is not the clone's LICENSE")
        if folder + "GapwrightControl.dll" in names:
            checked = check_packed(archive, folder + "GapwrightControl.dll", checked_path, "DLL")
        if tool_checked_path and folder + TOOL in names:
            check_packed(archive, folder + TOOL, tool_checked_path, "gapwright.exe")
        if folder + "SHA256SUMS.txt" in names:
            check_sums(archive, folder, files)
    for message in failures:
        print(f"check-package: {zip_path}: {message}", file=sys.stderr)
    if failures:
        return 1
    print(f"check-package: {zip_path}: {folder} with {', '.join(files)}; times and the guide's "
          f"date {date} from the release commit; guide UTF-8 with BOM, text files CR LF; "
          f"DLL {checked[:16]}...{' and exe' if tool_checked_path else ''} as checked")
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: check-package.py ZIP CHECKED [TOOL_CHECKED]")
    default_tool = os.path.join(TOP, "build", "win64", "gapwright.exe.checked")
    tool_checked = sys.argv[3] if len(sys.argv) == 4 else (default_tool if os.path.exists(default_tool) else None)
    sys.exit(main(sys.argv[1], sys.argv[2], tool_checked))
