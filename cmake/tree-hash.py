#!/usr/bin/env python3
"""Prints one SHA-256 over a source folder: every file's path below it and its bytes, in a fixed
order. A library built from the folder is reused only while this stays the same."""
import hashlib
import os
import sys


def tree_hash(root):
    total = hashlib.sha256()
    for folder, subfolders, files in os.walk(root):
        subfolders.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            total.update(relative.encode() + b"\0")
            if os.path.islink(path):
                total.update(b"link:" + os.readlink(path).encode())
            else:
                with open(path, "rb") as f:
                    total.update(hashlib.sha256(f.read()).digest())
    return total.hexdigest()


if __name__ == "__main__":
    print(tree_hash(sys.argv[1]))
