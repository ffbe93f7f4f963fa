#!/usr/bin/env python3
"""Prints, as deb822 stanzas, a "deb-src" entry for each of this machine's own Debian package
sources ("deb" entries in /etc/apt/sources.list and sources.list.d) whose suite is the system's
release or one of its updates: the sources come from the mirror the machine is set up to use.
Usage: source-entries.py CODENAME"""
import glob
import re
import sys

codename = sys.argv[1]


def ours(suite):
    return suite == codename or suite.startswith(codename + "-")


def stanzas(text):
    """deb822 stanzas as dicts of field -> value (continuation lines joined)."""
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and key:
                fields[key] += "\n" + line.rstrip()  # an inline key keeps its lines
            elif ":" in line:
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        if fields:
            yield fields


def one_line(text):
    """One-line entries as (options, uri, suite, components)."""
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        m = re.match(r"deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s*(.*)$", line)
        if m:
            options = dict(o.split("=", 1) for o in (m.group(1) or "").strip(" []\t").split() if "=" in o)
            yield options, m.group(2), m.group(3), m.group(4).split()


entries = []  # (uris, suites, components, signed-by)
files = sorted(glob.glob("/etc/apt/sources.list.d/*.sources"))
for path in files:
    for s in stanzas(open(path, encoding="utf-8").read()):
        types = s.get("types", "").split()
        if "deb" not in types or "deb-src" in types or s.get("enabled", "yes").lower() == "no":
            continue
        suites = [x for x in s.get("suites", "").split() if ours(x)]
        if suites:
            entries.append((s.get("uris", ""), suites, s.get("components", ""), s.get("signed-by", "")))
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        text = open(path, encoding="utf-8").read()
    except OSError:
        continue
    for options, uri, suite, components in one_line(text):
        if ours(suite):
            entries.append((uri, [suite], " ".join(components), options.get("signed-by", "")))

for uris, suites, components, signed_by in entries:
    print("Types: deb-src")
    print("URIs: " + uris)
    print("Suites: " + " ".join(suites))
    print("Components: " + components)
    if signed_by:
        print("Signed-By: " + signed_by)
    print()
if not entries:
    sys.exit("no Debian package source for %s is configured" % codename)
