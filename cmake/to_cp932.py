#!/usr/bin/env python3
"""Copy a C++ source with its narrow literals turned into code page 932.

Used for compilers without an execution-charset option (clang). The file
stays UTF-8; only the non-ASCII characters inside ordinary "..." and '...'
literals are rewritten, as three-digit octal escapes of their CP932 bytes.
Octal escapes cannot swallow the characters after them, and a CP932 trail
byte 0x5C becomes \\134 instead of a stray backslash. Comments, u8/u/U/L
and raw literals are left as they are, as GCC leaves them.
"""
import os
import sys


def convert(text: str) -> str:
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(text[i:j])
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(text[i:j])
            i = j
        elif c in "\"'":
            # The prefix is the identifier run just before the quote.
            k = i
            while k > 0 and (text[k - 1].isalnum() or text[k - 1] == "_"):
                k -= 1
            prefix = text[k:i]
            if "R" in prefix and c == '"':
                # Raw literal: R"delim( ... )delim". A narrow one becomes an
                # ordinary literal with escapes, since raw ones take none.
                open_paren = text.find("(", i)
                delim = text[i + 1:open_paren]
                end = text.find(")" + delim + '"', open_paren)
                if end < 0:
                    out.append(text[i:])
                    break
                if prefix == "R":
                    out.pop()  # the R
                    body = text[open_paren + 1:end]
                    esc = []
                    for ch in body:
                        if ch == "\\":
                            esc.append("\\\\")
                        elif ch == '"':
                            esc.append('\\"')
                        elif ch == "\n":
                            esc.append("\\n")
                        elif ord(ch) > 0x7F:
                            esc.append("".join("\\%03o" % b for b in ch.encode("cp932", errors="replace")))
                        else:
                            esc.append(ch)
                    out.append('"' + "".join(esc) + '"')
                else:
                    out.append(text[i:end + len(delim) + 2])
                i = end + len(delim) + 2
                continue
            plain = prefix in ("",) or not any(p in prefix for p in ("u", "U", "L"))
            j = i + 1
            body = []
            while j < n and text[j] != c and text[j] != "\n":
                if text[j] == "\\" and j + 1 < n:
                    body.append(text[j:j + 2])
                    j += 2
                    continue
                ch = text[j]
                if plain and ord(ch) > 0x7F:
                    data = ch.encode("cp932", errors="replace")
                    body.append("".join("\\%03o" % b for b in data))
                else:
                    body.append(ch)
                j += 1
            out.append(c + "".join(body) + (text[j] if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def main() -> None:
    src, dst = sys.argv[1], sys.argv[2]
    with open(src, encoding="utf-8") as f:
        text = f.read()
    os.makedirs(os.path.dirname(os.path.abspath(dst)), exist_ok=True)
    tmp = dst + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(convert(text))
    os.replace(tmp, dst)


if __name__ == "__main__":
    main()
