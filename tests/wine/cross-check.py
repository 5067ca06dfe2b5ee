#!/usr/bin/env python3
"""gapwright.exe under Wine against the Linux tool, case by case.

    cross-check.py LINUX_TOOL WINDOWS_TOOL [--runner WINE] [--jobs N]

Both tools run on the same texts in folders of their own: each file alone,
through pipes (standard input and output), with its output redirected to a
file, rewritten with -i, and listed by --check; every encoding, every
operation, mixed and lone-CR line ends, texts over 10 MB that take the
threaded paths, and the errors. A case passes when both give the same exit
code, the same bytes on standard output and on standard error, and, for -i,
the same files afterwards. Prints each case that differs and exits 1.

WINE is the program that runs WINDOWS_TOOL ("wine"; "" runs it directly,
which checks this script with the Linux tool on both sides). The caller
sets WINEPREFIX and a Japanese locale (ANSI code page 932).
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

OPERATIONS = [["delete"], ["collapse"], ["shrink"], ["double"], ["grow"], ["empty-whitespace"],
              ["limit", "--max", "1"]]

# Blank runs of one to four lines, white-space lines (tab, U+3000, spaces),
# CR LF, LF and CR line ends, and a last line without an end.
BASE = ("日本語の行\r\n\r\n\r\n本文　です\n\n\n\n"
        "a\r\n \t\r\n　　\r\n\r\nb\rc\r\r\rd\n"
        "  \n\t\r\n\r\n\r\n\r\nend of text")
LONE_CR = "a\r\rb\r \r\r\rc\r　\rend"
MIXED = "a\n\r\n\r\rb\r\n\n\r\n\nc\n \r\n\t\n\r\nd"

# name: (bytes, options that say how to read them); every text runs under
# every operation.
def texts():
    utf8 = BASE.encode("utf-8")
    out = {
        "utf8.txt": (utf8, []),
        "utf8-mark.txt": (b"\xef\xbb\xbf" + utf8, []),
        "cp932.txt": (BASE.encode("cp932"), []),
        "eucjp.txt": (BASE.encode("euc_jp"), []),
        "utf16le-mark.txt": (b"\xff\xfe" + BASE.encode("utf-16-le"), []),
        "utf16be-mark.txt": (b"\xfe\xff" + BASE.encode("utf-16-be"), []),
        "utf16le.txt": (BASE.encode("utf-16-le"), ["--encoding", "UTF-16LE"]),
        "utf16be.txt": (BASE.encode("utf-16-be"), ["--encoding", "UTF-16BE"]),
        "utf32le-mark.txt": (b"\xff\xfe\x00\x00" + BASE.encode("utf-32-le"), []),
        "utf32be-mark.txt": (b"\x00\x00\xfe\xff" + BASE.encode("utf-32-be"), []),
        "utf32le.txt": (BASE.encode("utf-32-le"), ["--encoding", "UTF-32LE"]),
        "cp932-named.txt": (BASE.encode("cp932"), ["--encoding", "cp932"]),
        "eucjp-named.txt": (BASE.encode("euc_jp"), ["--encoding", "EUC-JP"]),
        "lone-cr.txt": (LONE_CR.encode("utf-8"), []),
        "mixed.txt": (MIXED.encode("utf-8"), []),
        "mixed-cp932.txt": ((MIXED + "　ア").encode("cp932"), []),
        "empty.txt": (b"", []),
        "blank-only.txt": (b"\r\n\n \r\n\t\n", []),
    }
    return out


# Over 10 MB: read in parts on threads, checked on threads.
def large_texts():
    unit = BASE + "\n"
    text = unit * (10 * 1024 * 1024 // len(unit.encode("utf-8")) + 1)
    return {
        "large-utf8.txt": (text.encode("utf-8"), []),
        "large-cp932.txt": (text.encode("cp932"), []),
        "large-utf16le.txt": (b"\xff\xfe" + text.encode("utf-16-le"), []),
    }


# Inputs that fail: each is refused the same way on both systems.
def bad_texts():
    return {
        "not-text.bin": (b"ok\n\x80\xff\xfe\x81\n", []),  # neither UTF-8 nor cp932 nor EUC-JP
        "nul-bytes.txt": ("a\n\n\nb\n".encode("utf-16-le"), []),  # NUL bytes: asks for --encoding
        "bad-utf8.txt": (b"a\n\n\xc3\x28\n", ["--encoding", "UTF-8"]),
        "odd-utf16.txt": (b"\xff\xfea\x00\n", []),  # an odd length after the mark
    }


class Case:
    """One run: its arguments, the files it starts with, what it reads."""

    def __init__(self, name, args, files, stdin=None, stdout_file=None):
        self.name, self.args, self.files = name, args, files
        self.stdin, self.stdout_file = stdin, stdout_file


def cases():
    small, large, bad = texts(), large_texts(), bad_texts()
    out = []
    for name, (data, options) in small.items():
        for op in OPERATIONS:
            label = f"{name} {' '.join(op)}"
            out.append(Case(f"file: {label}", op + options + [name], {name: data}))
            out.append(Case(f"pipe: {label}", op + options, {}, stdin=data))
        # -i writes what the file case printed: two operations show the rewrite.
        for op in (["collapse"], ["empty-whitespace"]):
            out.append(Case(f"-i: {name} {op[0]}", op + options + ["-i", name], {name: data}))
        out.append(Case(f"--lines: {name}", ["collapse", "--lines", "2:9"] + options + [name], {name: data}))
        out.append(Case(f"--check: {name}", ["collapse", "--check"] + options + [name], {name: data}))
    for name, (data, options) in large.items():
        for op in (["collapse"], ["empty-whitespace"]):
            label = f"{name} {op[0]}"
            out.append(Case(f"file: {label}", op + options + [name], {name: data}))
            out.append(Case(f"pipe: {label}", op + options, {}, stdin=data))
        out.append(Case(f"-i: {name} delete", ["delete", "-i"] + options + [name], {name: data}))
        out.append(Case(f"--check: {name}", ["grow", "--check"] + options + [name], {name: data}))
        out.append(Case(f"stdout to a file: {name}", ["double"] + options + [name], {name: data},
                        stdout_file="out.txt"))
    for name, (data, options) in bad.items():
        out.append(Case(f"file: {name}", ["collapse"] + options + [name], {name: data}))
        out.append(Case(f"pipe: {name}", ["collapse"] + options, {}, stdin=data))
        out.append(Case(f"-i: {name}", ["collapse", "-i"] + options + [name], {name: data}))
    # Several files: in order, one failing among them; --check's list.
    many = {name: data for name, (data, options) in small.items() if not options}
    many.update({name: data for name, (data, options) in bad.items() if not options})
    names = sorted(many)
    out.append(Case("file: many files collapse", ["collapse"] + names, many))
    out.append(Case("--check: many files", ["collapse", "--check"] + names, many))
    out.append(Case("-i: many files grow", ["grow", "-i"] + names, many))
    out.append(Case("file: a missing file among others", ["delete", "utf8.txt", "missing.txt", "cp932.txt"],
                    {n: small[n][0] for n in ("utf8.txt", "cp932.txt")}))
    out.append(Case("stdout is the input file", ["collapse", "utf8.txt"], {"utf8.txt": small["utf8.txt"][0]},
                    stdout_file="utf8.txt"))
    out.append(Case("stdout to a file: utf8.txt", ["collapse", "utf8.txt"], {"utf8.txt": small["utf8.txt"][0]},
                    stdout_file="out.txt"))
    # A full path from / ({here}: the case's folder), as a script gives it.
    out.append(Case("file: a path from /", ["collapse", "{here}/utf8.txt"], {"utf8.txt": small["utf8.txt"][0]}))
    # Arguments refused before any input is read.
    for args in (["frobnicate"], [], ["limit"], ["collapse", "--max", "2"], ["limit", "--max", "-1"],
                 ["collapse", "--lines", "5:2"], ["collapse", "--encoding", "no-such-code"],
                 ["collapse", "-i"], ["collapse", "-i", "-"], ["collapse", "--check", "-i", "a"],
                 ["help", "nothing"], ["collapse", "--bogus"]):
        out.append(Case(f"arguments: {' '.join(args) or '(none)'}", args, {}, stdin=b""))
    return out


def run(tool, runner, case, folder):
    for name, data in case.files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    command = ([runner] if runner else []) + [tool] + [arg.replace("{here}", folder) for arg in case.args]
    stdout = subprocess.PIPE
    if case.stdout_file:
        stdout = open(os.path.join(folder, case.stdout_file), "ab")
    try:
        done = subprocess.run(command, cwd=folder, input=case.stdin if case.stdin is not None else None,
                              stdin=None if case.stdin is not None else subprocess.DEVNULL,
                              stdout=stdout, stderr=subprocess.PIPE, timeout=300)
    finally:
        if case.stdout_file:
            stdout.close()
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return done.returncode, done.stdout or b"", done.stderr, files


def brief(data):
    return repr(data[:120]) + (f"... ({len(data)} bytes)" if len(data) > 120 else "")


def compare(linux, windows):
    differences = []
    for what, a, b in (("exit code", linux[0], windows[0]), ("standard output", linux[1], windows[1]),
                       ("standard error", linux[2], windows[2])):
        if a != b:
            differences.append(f"{what}: Linux {brief(a) if isinstance(a, bytes) else a}, "
                               f"Windows {brief(b) if isinstance(b, bytes) else b}")
    if sorted(linux[3]) != sorted(windows[3]):
        differences.append(f"files afterwards: Linux {sorted(linux[3])}, Windows {sorted(windows[3])}")
    else:
        for name in linux[3]:
            if linux[3][name] != windows[3][name]:
                differences.append(f"{name} afterwards: Linux {brief(linux[3][name])}, "
                                   f"Windows {brief(windows[3][name])}")
    return differences


def wine_start_failed(result):
    """Under load Wine now and then ends a start with exit 1 before the
    program runs (about once in 4,000 starts here): no output and no
    message, which the tool never gives with exit 1 (--check names what
    would change)."""
    code, stdout, stderr, _ = result
    return code == 1 and not stdout and not stderr


def check(case, tools, runner, work):
    folders = []
    for side in ("linux", "windows"):
        folder = tempfile.mkdtemp(prefix=side + "-", dir=work)
        folders.append(folder)
    try:
        linux = run(tools[0], "", case, folders[0])
        windows = run(tools[1], runner, case, folders[1])
        if runner and wine_start_failed(windows) and compare(linux, windows):
            # Taken again once, in a fresh folder, and said so.
            print(f"cross-check: {case.name}: Wine ended a start with exit 1 and no output; taken again",
                  file=sys.stderr)
            shutil.rmtree(folders[1], ignore_errors=True)
            os.makedirs(folders[1])
            windows = run(tools[1], runner, case, folders[1])
        return case.name, compare(linux, windows)
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("linux_tool")
    parser.add_argument("windows_tool")
    parser.add_argument("--runner", default="wine")
    parser.add_argument("--jobs", type=int, default=4)
    options = parser.parse_args()
    os.environ.setdefault("WINEDEBUG", "-all")
    if options.runner:
        # One Wine server for every run, holding none of their output open:
        # a server that a run starts keeps that run's pipes until it ends.
        # The first run also starts Wine's services, which keep its streams.
        for command in (["wineserver", "-p", "30"], [options.runner, os.path.abspath(options.windows_tool), "--version"]):
            subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # Wine's own notes would be on standard error
    tools = [os.path.abspath(options.linux_tool), os.path.abspath(options.windows_tool)]
    all_cases = cases()
    failed = 0
    with tempfile.TemporaryDirectory(prefix="cross-check-") as work:
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            for name, differences in pool.map(lambda c: check(c, tools, options.runner, work), all_cases):
                if differences:
                    failed += 1
                    print(f"cross-check: {name}:", file=sys.stderr)
                    for line in differences:
                        print(f"  {line}", file=sys.stderr)
    if failed:
        print(f"cross-check: {failed} of {len(all_cases)} cases differ", file=sys.stderr)
        return 1
    print(f"cross-check: {len(all_cases)} cases, the same exit codes, output, messages and files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
