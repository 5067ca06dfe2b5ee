#!/usr/bin/env python3
"""Every command in the documents runs as written from a fresh clone.

  tests/docs/check-commands.py SOURCE_DIR GAPWRIGHT   (ctest: docs_commands)

Reads the fenced blocks of README.md, docs/*.md, bench/README.md and
fuzz/README.md. A block marked `sh` holds commands, one marked `text` output
or shapes; any other block, and an indented code block, is refused. In a
fresh clone of SOURCE_DIR's HEAD (the working tree's documents laid over it),
with GAPWRIGHT first on PATH and seeded as scripts/gapwright's build:
  - cheap commands run, each block in one bash, in order;
  - expensive commands, each named in EXPENSIVE below, are only checked:
    the script exists, is executable and parses, and its arguments fit;
  - a command in neither list fails the check.
Relative links must lead to files of the clone.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

DOCUMENTS = ["README.md", "docs/*.md", "bench/README.md", "fuzz/README.md"]
BLOCK_SECONDS = 120

# Commands that run as written: the tool, the shell's own tools on small
# files, and the ones with their own rule below (python3, cmake).
CHEAP = {"gapwright", "scripts/gapwright", "printf", "echo", "cat", "cp", "mkdir",
         "ln", "iconv", "od", "head", "cmp", "true", "sleep", "python3", "cmake"}
# bench/texts.py: each subcommand that runs, and the largest size it may ask.
TEXTS = {"lines": (2, 5), "files": (2, 100), "repeat": (2, 5), "spaces": (2, 8)}
OPERATIONS = {"delete", "collapse", "shrink", "double", "grow", "empty-whitespace",
              "1", "2", "3", "4", "5", "6"}
NUMBER = re.compile(r"[0-9]+$")


def no_arguments(args, clone):
    return None if not args else "takes no arguments"


def numbers(most):
    def check(args, clone):
        if len(args) > most or not all(NUMBER.match(a) for a in args):
            return f"takes at most {most} numbers"
        return None
    return check


def try_plugin(args, clone):
    if args == ["--stop"]:
        return None
    if args[:1] == ["--encoding"]:
        args = args[2:]
    if len(args) not in (1, 2):
        return "takes [--encoding NAME] FILE [OPERATION], or --stop"
    if not os.path.isfile(os.path.join(clone, args[0])):
        return f"{args[0]}: no such file in the clone"
    if len(args) == 2 and args[1] not in OPERATIONS:
        return f"{args[1]}: no such operation"
    return None


def run_win32(args, clone):
    return None if args and args[0].endswith(".exe") else "takes PROGRAM.exe [ARGS]"


def cli_vs_peers(args, clone):
    if args[:1] == ["table"]:
        return numbers(1)(args[1:], clone)
    return numbers(3)(args, clone)


def paths_then_numbers(paths, most):
    def check(args, clone):
        if len(args) < paths:
            return f"takes {paths} paths first"
        return numbers(most)(args[paths:], clone)
    return check


# Expensive commands: checked, never run. A new one must be named here.
EXPENSIVE = {
    "scripts/test": no_arguments,
    "scripts/test-windows": no_arguments,
    "scripts/wine32-env": no_arguments,
    "scripts/package": no_arguments,
    "scripts/screenshot": no_arguments,
    "scripts/install-deps": no_arguments,
    "scripts/build-windows": lambda args, clone: None,  # passed on to cmake --build
    "scripts/check-install": lambda args, clone: None if len(args) <= 1 else "takes [BUILD_DIR]",
    "scripts/fuzz": numbers(1),
    "scripts/run-win32": run_win32,
    "scripts/try-plugin": try_plugin,
    "bench/cli_vs_peers.sh": cli_vs_peers,
    "bench/builds_compared.sh": paths_then_numbers(2, 2),
    "bench/many_files.sh": paths_then_numbers(1, 2),
}
OPERATORS = {"|", "||", "&&", ";", "(", ")", "&"}
REDIRECTIONS = {">", ">>", "<", ">&", "<&", "&>", "2>"}


class Refused(Exception):
    pass


def blocks(clone, path):
    """Yields (line number, info string, lines) of each fenced block; refuses
    indented code blocks."""
    with open(os.path.join(clone, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    fence = None
    previous = ""
    in_list = False
    for number, line in enumerate(lines, 1):
        if fence is not None:
            if line.startswith("```"):
                yield fence
                fence = None
            else:
                fence[2].append(line)
            continue
        if line.startswith("```"):
            fence = (number, line[3:].strip(), [])
        elif line.strip() and not line.startswith((" ", "\t")):
            in_list = bool(re.match(r"([-*]|[0-9]+\.) ", line))
        elif (line.startswith(("    ", "\t")) and not previous.strip() and not in_list):
            raise Refused(f"{path}:{number}: an indented code block: write commands in a ```sh block")
        previous = line
    if fence is not None:
        raise Refused(f"{path}:{fence[0]}: the block is never closed")


def logical_lines(lines):
    """The block's commands: lines joined where they end in a backslash."""
    joined, current = [], ""
    for line in lines:
        if line.endswith("\\"):
            current += line[:-1] + " "
            continue
        current += line
        if current.strip():
            joined.append(current)
        current = ""
    return joined


def simple_commands(line):
    """The words of each simple command of a line, assignments and
    redirections left out."""
    lexer = shlex.shlex(line, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    commands, words, skip = [], [], False
    for token in lexer:
        if skip:
            skip = False
        elif token in OPERATORS:
            if words:
                commands.append(words)
            words = []
        elif token in REDIRECTIONS or re.fullmatch(r"[0-9]*[<>]+&?", token):
            skip = True
        elif not words and re.match(r"[A-Za-z_][A-Za-z0-9_]*=", token):
            continue
        else:
            words.append(token)
    if words:
        commands.append(words)
    return commands


def targets(source):
    """Every target the build defines, by name."""
    names = set()
    pattern = re.compile(r"(add_executable|add_library|add_custom_target|gapwright_add_fuzzer)\(\s*([A-Za-z0-9_${}]+)")
    for folder, _, files in os.walk(source):
        if "/build" in folder[len(source):] or "/.git" in folder[len(source):]:
            continue
        for name in files:
            if name == "CMakeLists.txt":
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    for kind, target in pattern.findall(f.read()):
                        names.add("fuzz_" + target if kind == "gapwright_add_fuzzer" else target)
    return names


def check_built(words, clone, known):
    """build/DIR/.../NAME: a target the build defines; when DIR was configured
    by an earlier command, one ninja knows at that path."""
    parts = words[0].split("/")
    if parts[-1] not in known:
        return f"{parts[-1]} is no target of the build"
    folder = os.path.join(clone, *parts[:2])
    if os.path.isfile(os.path.join(folder, "build.ninja")):
        inside = "/".join(parts[2:])
        if subprocess.run(["ninja", "-C", folder, "-t", "query", inside],
                          capture_output=True).returncode != 0:
            return f"the build in {'/'.join(parts[:2])} makes no {inside}"
    return None


def check_cmake(words, clone, known):
    """cmake --build DIR --target T...: the targets exist; cmake --install DIR:
    a folder the documents build. Neither runs."""
    if words[1] == "--build":
        wanted = words[words.index("--target") + 1:] if "--target" in words else []
        missing = [t for t in wanted if not t.startswith("-") and t not in known]
        return f"no such targets: {' '.join(missing)}" if missing else None
    if words[1] == "--install":
        return None if words[2] == "build/gapwright" else f"{words[2]} is no build the documents make"
    return "only configure (-S -B), --build and --install are known"


def classify(line, clone, known):
    """'run', or 'checked' after its check passed; raises Refused."""
    commands = simple_commands(line)
    kinds = []
    for words in commands:
        while words and words[0] in ("sudo", "taskset"):
            kinds.append("checked" if words[0] == "sudo" else None)
            words = words[3:] if words[0] == "taskset" else words[1:]
        name = words[0]
        if name in EXPENSIVE:
            path = os.path.join(clone, name)
            if not os.access(path, os.X_OK):
                raise Refused(f"{name}: not an executable file of the clone")
            if open(path, "rb").read(2) == b"#!" and subprocess.run(
                    ["bash", "-n", path], capture_output=True).returncode != 0:
                raise Refused(f"{name}: does not parse (bash -n)")
            problem = EXPENSIVE[name](words[1:], clone)
            kinds.append("checked")
        elif name.startswith("build/"):
            problem = check_built(words, clone, known)
            kinds.append("checked")
        elif name == "ctest":
            problem = None if "--test-dir" in words else "ctest without --test-dir"
            kinds.append("checked")
        elif name == "cmake" and words[1:2] != ["-S"]:
            problem = check_cmake(words, clone, known)
            kinds.append("checked")
        elif name == "python3":
            problem = check_texts(words)
            kinds.append("run")
        elif name in CHEAP:
            problem = None
            kinds.append("run")
        else:
            raise Refused(f"{name}: neither a cheap command nor one named as expensive")
        if problem:
            raise Refused(f"{name}: {problem}")
    kinds = {k for k in kinds if k}
    if kinds == {"run"}:
        return "run"
    if kinds == {"checked"} and len(commands) == 1:
        return "checked"
    raise Refused("a line mixes commands that run with ones only checked")


def check_texts(words):
    if words[1:2] != ["bench/texts.py"]:
        return "only bench/texts.py runs under python3"
    kind = words[2] if len(words) > 2 else ""
    if kind not in TEXTS:
        return f"bench/texts.py {kind}: not a subcommand that runs here ({', '.join(TEXTS)})"
    place, most = TEXTS[kind]
    size = words[2 + place] if len(words) > 2 + place else None
    if size is None or not NUMBER.match(size) or int(size) > most:
        return f"bench/texts.py {kind}: give a size of at most {most}"
    return None


def clone_of(source, work):
    clone = os.path.join(work, "clone")
    head = subprocess.run(["git", "-C", source, "rev-parse", "HEAD"], check=True,
                          capture_output=True, text=True).stdout.strip()
    subprocess.run(["git", "clone", "-q", "--no-checkout", source, clone], check=True)
    subprocess.run(["git", "-C", clone, "checkout", "-q", head], check=True)
    return clone


def documents(root):
    found = []
    for pattern in DOCUMENTS:
        if "*" in pattern:
            folder = os.path.join(root, os.path.dirname(pattern))
            if os.path.isdir(folder):
                found += sorted(os.path.join(os.path.dirname(pattern), n)
                                for n in os.listdir(folder) if n.endswith(".md"))
        elif os.path.isfile(os.path.join(root, pattern)):
            found.append(pattern)
    return found


def check_links(clone, name):
    text = open(os.path.join(clone, name), encoding="utf-8").read()
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            continue
        path = os.path.normpath(os.path.join(clone, os.path.dirname(name), target.split("#")[0]))
        if not os.path.exists(path):
            raise Refused(f"{name}: the link {target} leads nowhere")


def seed_tool(clone, tool):
    """scripts/gapwright in the clone finds its build fresh: the tool the
    tests built from the same sources."""
    build = os.path.join(clone, "build", "gapwright")
    os.makedirs(os.path.join(build, "cli"))
    shutil.copy2(tool, os.path.join(build, "cli", "gapwright"))
    with open(os.path.join(build, "built-stamp"), "w"):
        pass


def main():
    source, tool = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures, ran, checked = [], 0, 0
    with tempfile.TemporaryDirectory(prefix="docs-commands.") as work:
        clone = clone_of(source, work)
        names = documents(source)
        for name in names:  # the documents as they are in the working tree
            os.makedirs(os.path.dirname(os.path.join(clone, name)), exist_ok=True)
            shutil.copy2(os.path.join(source, name), os.path.join(clone, name))
        seed_tool(clone, tool)
        known = targets(clone)
        home = os.path.join(work, "home")
        os.makedirs(home)
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        os.symlink(tool, os.path.join(bin_dir, "gapwright"))
        env = dict(os.environ, HOME=home, PATH=bin_dir + os.pathsep + os.environ["PATH"],
                   CMAKE_BUILD_PARALLEL_LEVEL="4")
        for name in names:
            try:
                check_links(clone, name)
                for number, info, lines in blocks(clone, name):
                    if info == "text":
                        continue
                    if info != "sh":
                        raise Refused(f"{name}:{number}: mark the block sh (commands) or text, not '{info}'")
                    script = ["set -eo pipefail"]
                    for line in logical_lines(lines):
                        try:
                            kind = classify(line, clone, known)
                        except Refused as refusal:
                            raise Refused(f"{name}:{number}: {line.strip()}\n  {refusal}")
                        if kind == "run":
                            script.append(line)
                            ran += 1
                        else:
                            checked += 1
                    result = subprocess.run(["bash", "-c", "\n".join(script)], cwd=clone, env=env,
                                            capture_output=True, text=True, timeout=BLOCK_SECONDS)
                    if result.returncode != 0:
                        raise Refused(f"{name}:{number}: the block failed with exit {result.returncode}:\n"
                                      f"{result.stderr.strip()}")
            except Refused as refusal:
                failures.append(str(refusal))
    for failure in failures:
        print(f"check-commands: {failure}", file=sys.stderr)
    if failures:
        return 1
    print(f"check-commands: {len(names)} documents; {ran} commands run, {checked} checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
