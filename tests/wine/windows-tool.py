#!/usr/bin/env python3
"""gapwright.exe under Wine where Windows differs from Linux.

    windows-tool.py EXE LINUX_TOOL HOLDER [--runner WINE]

Japanese file names, wildcards that the tool expands, -i on a read-only
file, a file another program holds open without sharing, Ctrl+C during -i
and --check's list. Where the Linux tool has an answer (the same bytes given
the names the shell would expand), the exe must give the same, its messages
and list in the ANSI code page (932 under a Japanese locale: no console
here). HOLDER is cli_support_tests.exe, which holds a file open without
sharing when told so by its environment. Prints each check that failed and
exits 1. The caller sets WINEPREFIX and a Japanese locale.
"""
import argparse
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TEXT = "日本語の行\r\n\r\n\r\n本文\n\n\nend\n"
TIDY = "a\r\nb\r\n"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


class Tools:
    def __init__(self, exe, linux, runner):
        self.exe, self.linux, self.runner = exe, linux, runner

    def windows(self, folder, args, stdin=subprocess.DEVNULL):
        command = ([self.runner] if self.runner else []) + [self.exe] + args
        return subprocess.run(command, cwd=folder, stdin=stdin, capture_output=True, timeout=300)

    def linux_run(self, folder, args):
        return subprocess.run([self.linux] + args, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=300)


def folder_with(work, name, files):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), "wb") as f:
            f.write(data)
    return folder


def contents(folder):
    out = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, folder)] = f.read()
    return out


def cp932(data):
    return data.decode("utf-8").encode("cp932")


def against_linux(tools, work, label, files, windows_args, linux_args):
    """The exe with windows_args against the Linux tool with linux_args (the
    names expanded as a shell would), each in a copy of files: the same exit
    code, output and files afterwards, messages in code page 932, and with
    --check the list of names in code page 932 too."""
    mine = folder_with(work, label + "-windows", files)
    theirs = folder_with(work, label + "-linux", files)
    got, want = tools.windows(mine, windows_args), tools.linux_run(theirs, linux_args)
    check(got.returncode == want.returncode, f"{label}: exit {got.returncode}, Linux {want.returncode}")
    output = cp932(want.stdout) if "--check" in linux_args else want.stdout
    check(got.stdout == output, f"{label}: output {got.stdout[:200]!r}, Linux {want.stdout[:200]!r}")
    check(got.stderr == cp932(want.stderr), f"{label}: messages {got.stderr!r}, Linux {want.stderr!r}")
    check(contents(mine) == contents(theirs), f"{label}: the files differ from the Linux tool's afterwards")


def japanese_names(tools, work):
    files = {"空白メモ.txt": TEXT.encode("cp932"), "日本語 ファイル.txt": TEXT.encode("utf-8"),
             "整っている.txt": TIDY.encode("utf-8")}
    names = sorted(files)
    against_linux(tools, work, "japanese-output", files, ["collapse", "空白メモ.txt"], ["collapse", "空白メモ.txt"])
    against_linux(tools, work, "japanese-check", files, ["collapse", "--check"] + names, ["collapse", "--check"] + names)
    against_linux(tools, work, "japanese-missing", files, ["delete", "無い.txt"], ["delete", "無い.txt"])
    # The wildcard takes the three, in the order of their names.
    by_name = sorted(files, key=str.casefold)
    against_linux(tools, work, "japanese-wildcard-i", files, ["delete", "-i", "*.txt"], ["delete", "-i"] + by_name)


def wildcards(tools, work):
    files = {"a.txt": TEXT.encode("utf-8"), "B.TXT": TEXT.encode("utf-8"), "c.md": TEXT.encode("utf-8"),
             "tidy.txt": TIDY.encode("utf-8"), "d.txt/inside.txt": TEXT.encode("utf-8"),
             "sub/e.txt": TEXT.encode("utf-8"), "a.txtx": TEXT.encode("utf-8")}
    # Ignoring case, files only (d.txt is a folder), the long names only.
    against_linux(tools, work, "wildcard-check", files, ["collapse", "--check", "*.txt"],
                  ["collapse", "--check", "a.txt", "B.TXT", "tidy.txt"])
    against_linux(tools, work, "wildcard-question-mark", files, ["grow", "?.txt"], ["grow", "a.txt", "B.TXT"])
    against_linux(tools, work, "wildcard-no-match", files, ["collapse", "*.none"], ["collapse", "*.none"])
    # Options are not expanded; after -- every argument is a file.
    against_linux(tools, work, "wildcard-after-dashes", files, ["collapse", "--check", "--", "*.md"],
                  ["collapse", "--check", "--", "c.md"])
    # A folder before the pattern stays as typed: Windows' separator.
    folder = folder_with(work, "wildcard-folder", files)
    got = tools.windows(folder, ["collapse", "--check", "sub\\*.txt"])
    check(got.returncode == 1 and got.stdout == b"sub\\e.txt\n",
          f"wildcard in a folder: exit {got.returncode}, output {got.stdout!r}")


def read_only(tools, work):
    folder = folder_with(work, "read-only", {"ro.txt": TEXT.encode("utf-8")})
    path = os.path.join(folder, "ro.txt")
    os.chmod(path, 0o444)  # Wine shows a file nobody may write as read-only
    got = tools.windows(folder, ["collapse", "-i", "ro.txt"])
    check(got.returncode == 2, f"read-only: exit {got.returncode}")
    check(got.stderr == b"gapwright: ro.txt: no permission to write (Permission denied); "
                       b"-i rewrites only files you may write\n", f"read-only: messages {got.stderr!r}")
    check(contents(folder) == {"ro.txt": TEXT.encode("utf-8")}, "read-only: the folder changed")
    check(os.stat(path).st_mode & 0o777 == 0o444, "read-only: the file lost its read-only attribute")


def held_without_sharing(tools, work):
    folder = folder_with(work, "held", {"held.txt": TEXT.encode("utf-8")})
    environment = dict(os.environ, GAPWRIGHT_HOLD_CHILD="held.txt")
    holder = subprocess.Popen(([tools.runner] if tools.runner else []) + [tools.holder], cwd=folder,
                              env=environment, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        if not check(holder.stdout.readline() == b"held\n", "held: the holder did not hold the file"):
            return
        for args in (["collapse", "-i", "held.txt"], ["collapse", "held.txt"]):
            got = tools.windows(folder, args)
            check(got.returncode == 2, f"held, {' '.join(args)}: exit {got.returncode}")
            check(got.stderr == b"gapwright: held.txt: cannot open: Device or resource busy\n",
                  f"held, {' '.join(args)}: messages {got.stderr!r}")
            check(got.stdout == b"", f"held, {' '.join(args)}: output {got.stdout[:100]!r}")
        check(contents(folder) == {"held.txt": TEXT.encode("utf-8")}, "held: the folder changed")
    finally:
        holder.stdin.close()
        holder.wait(timeout=60)


def ctrl_c(tools, work):
    """Wine hands a SIGINT to the console control handlers as Ctrl+C (it
    cannot send GenerateConsoleCtrlEvent between processes). The run ends
    with the file as it was and no temporary file beside it."""
    text = ("a\n\n\n" * ((64 << 20) // 4)).encode()  # 64 MiB that change from the first run on
    folder = folder_with(work, "ctrl-c", {"big.txt": text})
    digest = hashlib.sha256(text).digest()
    command = ([tools.runner] if tools.runner else []) + [tools.exe, "collapse", "-i", "big.txt"]
    run = subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
    seen = False
    deadline = time.monotonic() + 120
    while run.poll() is None and time.monotonic() < deadline:
        if any(name.startswith(".gapwright-") for name in os.listdir(folder)):
            seen = True
            run.send_signal(signal.SIGINT)
            break
        time.sleep(0.005)
    run.communicate(timeout=120)
    if not seen:
        print("windows-tool: Ctrl+C: the rewrite ended before its temporary file was seen; not checked",
              file=sys.stderr)
        return
    # The exit code is the system's default handler's (Wine's gives 0).
    left = sorted(os.listdir(folder))
    check(left == ["big.txt"], f"Ctrl+C: the folder holds {left}")
    with open(os.path.join(folder, "big.txt"), "rb") as f:
        check(hashlib.sha256(f.read()).digest() == digest, "Ctrl+C: big.txt changed")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("linux_tool")
    parser.add_argument("holder")
    parser.add_argument("--runner", default="wine")
    options = parser.parse_args()
    os.environ.setdefault("WINEDEBUG", "-all")
    if options.runner:
        # One Wine server for every run, holding none of their output open:
        # a server that a run starts keeps that run's pipes until it ends.
        # The first run also starts Wine's services, which keep its streams.
        for command in (["wineserver", "-p", "30"], [options.runner, os.path.abspath(options.exe), "--version"]):
            subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    tools = Tools(os.path.abspath(options.exe), os.path.abspath(options.linux_tool), options.runner)
    tools.holder = os.path.abspath(options.holder)
    work = tempfile.mkdtemp(prefix="windows-tool-")
    try:
        for test in (japanese_names, wildcards, read_only, held_without_sharing, ctrl_c):
            test(tools, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for message in failures:
        print(f"windows-tool: {message}", file=sys.stderr)
    if failures:
        return 1
    print("windows-tool: Japanese names, wildcards, read-only and held files, Ctrl+C and --check's list "
          "as on Linux where Linux has an answer, and as Windows users expect where it has none")
    return 0


if __name__ == "__main__":
    sys.exit(main())
