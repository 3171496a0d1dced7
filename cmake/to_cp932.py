#!/usr/bin/env python3
"""Copy a UTF-8 source file with its text converted to code page 932.

Used for compilers without an execution-charset option. Characters that
CP932 lacks can only stand in comments (GCC, which converts literals itself,
rejects them elsewhere), so they become '?'.
"""
import os
import sys

src, dst = sys.argv[1], sys.argv[2]
with open(src, encoding="utf-8") as f:
    text = f.read()
data = text.encode("cp932", errors="replace")
os.makedirs(os.path.dirname(dst), exist_ok=True)
tmp = dst + ".tmp"
with open(tmp, "wb") as f:
    f.write(data)
os.replace(tmp, dst)
