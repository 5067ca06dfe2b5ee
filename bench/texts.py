#!/usr/bin/env python3
"""The texts the benchmarks time, the same bytes on every run.

  texts.py lines PATH MB            MB of UTF-8 text, CR LF, about 30% blank
                                    lines (some of spaces, tabs or U+3000)
  texts.py japanese PATH MB         MB of UTF-8 text nearly all Japanese (few
                                    ASCII bytes but the LF line ends; about 10%
                                    blank lines)
  texts.py blank PATH               50 MB of empty CR LF lines between two
  texts.py million PATH [ONELINE MB]
                                    1,000,000 lines (mixed terminators, blank
                                    runs); with ONELINE also a single line of
                                    MB of words
  texts.py files DIR [COUNT]        COUNT (default 2,000) files of 2 to 20 KB
                                    of UTF-8 text, LF, about 30% blank lines
  texts.py repeat PATH MB TEXT      MB of TEXT over and over (TEXT with
                                    Python escapes: '\\r\\n' for empty CR LF
                                    lines, '\\r' for lone CRs)
  texts.py spaces PATH MIB          one line of MIB MiB of spaces, then "x"
  texts.py short PATH [LINES]       LINES (default 1,500,000) short LF lines,
                                    the shape of logs and lists: a quarter
                                    empty, an eighth of spaces or tabs, the
                                    rest 3 to 40 bytes (about 15 MB)
"""
import os
import random
import sys


def lines(path, size_mb):
    random.seed(1)
    size = size_mb * 1000 * 1000
    words = ["空白行", "テキスト", "編集", "段落", "文字", "line", "blank", "text", "行末", "改行",
             "ファイル", "変換", "東京", "春", "note", "data", "の", "を", "に", "は"]
    blanks = ["", "", "", " ", "  ", "\t", "\u3000", " \t"]
    pool = []
    for _ in range(20000):
        if random.random() < 0.3:
            pool.append(random.choice(blanks))
        else:
            pool.append(" ".join(random.choice(words) for _ in range(random.randint(2, 12))))
    with open(path, "wb") as out:
        written = 0
        while written < size:
            chunk = ("\r\n".join(random.choice(pool) for _ in range(50000)) + "\r\n").encode()
            out.write(chunk)
            written += len(chunk)


def japanese(path, size_mb):
    random.seed(5)
    size = size_mb * 1000 * 1000
    words = ["空白行", "テキスト", "編集", "段落", "文字", "行末", "改行", "ファイル", "変換", "東京",
             "春", "の", "を", "に", "は", "、", "。", "ｶﾀｶﾅ", "\u3000", "𠮷"]
    pool = []
    for _ in range(20000):
        if random.random() < 0.1:
            pool.append(random.choice(["", "\u3000"]))
        else:
            pool.append("".join(random.choice(words) for _ in range(random.randint(3, 30))))
    with open(path, "wb") as out:
        written = 0
        while written < size:
            chunk = ("\n".join(random.choice(pool) for _ in range(50000)) + "\n").encode()
            out.write(chunk)
            written += len(chunk)


def blank(path):
    with open(path, "wb") as out:
        out.write(b"first\r\n")
        for _ in range(25):
            out.write(b"\r\n" * 1000000)
        out.write(b"last\r\n")


def million(path, oneline=None, size_mb=0):
    random.seed(2)
    size = size_mb * 1000 * 1000
    words = ["空白行", "テキスト", "編集", "段落", "文字", "line", "blank", "text", "行末", "改行"]
    blanks = ["", "", "", " ", "\t", "\u3000"]
    terminators = ["\r\n"] * 8 + ["\n", "\r"]

    def line():
        if random.random() < 0.3:
            return random.choice(blanks)
        return " ".join(random.choice(words) for _ in range(random.randint(2, 12)))

    pool = [line() + random.choice(terminators) for _ in range(20000)]
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("".join(random.choice(pool) for _ in range(1000000)))
    if oneline is None:
        return
    with open(oneline, "wb") as out:
        chunk = " ".join(random.choice(words) for _ in range(200000)).encode()
        written = 0
        while written < size:
            piece = chunk[: size - written]
            # a character cut by the end would make the text invalid UTF-8
            piece = piece.decode("utf-8", "ignore").encode()
            piece += b"x" * (min(len(chunk), size - written) - len(piece))
            out.write(piece)
            written += len(piece)


def files(folder, count=2000):
    """Small files, each of its own size, from one pool of lines (LF)."""
    random.seed(3)
    words = ["空白行", "テキスト", "編集", "段落", "文字", "line", "blank", "text", "note", "data", "の", "を"]
    blanks = ["", "", "", " ", "\t", "\u3000"]
    pool = []
    for _ in range(5000):
        if random.random() < 0.3:
            pool.append(random.choice(blanks) + "\n")
        else:
            pool.append(" ".join(random.choice(words) for _ in range(random.randint(2, 12))) + "\n")
    os.makedirs(folder, exist_ok=True)
    for k in range(count):
        size = random.randint(2000, 20000)
        text = ""
        while len(text.encode()) < size:
            text += random.choice(pool)
        with open(os.path.join(folder, "f%04d.txt" % k), "w", encoding="utf-8", newline="") as out:
            out.write(text)


def repeat(path, size_mb, text):
    unit = text.encode().decode("unicode_escape").encode("latin-1")
    size = size_mb * 1000 * 1000
    block = unit * (1000000 // len(unit))
    with open(path, "wb") as out:
        written = 0
        while written + len(block) <= size:
            out.write(block)
            written += len(block)
        out.write(unit * ((size - written) // len(unit)))


def spaces(path, size_mib):
    with open(path, "wb") as out:
        for _ in range(size_mib):
            out.write(b" " * (1 << 20))
        out.write(b"x\n")


def short(path, count=1500000):
    random.seed(4)
    letters = "abcdefghijklmnopqrstuvwxyz0123456789-_:./=,"
    pool = []
    for _ in range(50000):
        r = random.random()
        if r < 0.25:
            pool.append("\n")
        elif r < 0.375:
            pool.append("".join(random.choice(" \t") for _ in range(random.randint(1, 4))) + "\n")
        else:
            # most lines short, a few up to 40 bytes
            length = 3 + int(38 * random.random() ** 2.3)
            word = "".join(random.choice(letters) for _ in range(length))
            # words, not one token: lines hold spaces inside as logs do
            pool.append(" ".join(word[i:i + 7] for i in range(0, length, 8))[:length] + "\n")
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write("".join(random.choice(pool) for _ in range(count)))


if __name__ == "__main__":
    kind, args = sys.argv[1], sys.argv[2:]
    if kind == "lines":
        lines(args[0], int(args[1]))
    elif kind == "japanese":
        japanese(args[0], int(args[1]))
    elif kind == "blank":
        blank(args[0])
    elif kind == "million":
        million(args[0], *(args[1:2]), *(int(a) for a in args[2:3]))
    elif kind == "files":
        files(args[0], *(int(a) for a in args[1:2]))
    elif kind == "repeat":
        repeat(args[0], int(args[1]), args[2])
    elif kind == "spaces":
        spaces(args[0], int(args[1]))
    elif kind == "short":
        short(args[0], *(int(a) for a in args[1:2]))
    else:
        sys.exit(__doc__)
