#!/usr/bin/env python3
"""Checks a release zip: its one folder and files, the read-me and licences, and the Windows
files themselves (machine, subsystem, imports, version, icon and manifest resources, size).

Usage: check-release.py ZIP VERSION MACHINE   (MACHINE: i386 for the 32-bit edition, amd64 for the
64-bit one, with its 64-bit plug-ins and its helpers)
Prints every fault and exits 1 if there is one.
"""
import re
import struct
import sys
import zipfile

MACHINES = {"i386": (0x014C, 0x10B), "amd64": (0x8664, 0x20B)}  # machine, optional-header magic
MAX_PROGRAM_BYTES = 3_000_000
# What every Windows 7 to 11 installation has; a DLL beside the program would be needed otherwise.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "comdlg32.dll",
               "comctl32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shlwapi.dll"}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SUPPORTED_OS = ["35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"]
LICENCES = ["Trapella.txt", "libjpeg-turbo.txt", "libjpeg-turbo-README.ijg.txt", "libpng.txt", "zlib.txt",
            "libwebp.txt", "libwebp-PATENTS.txt", "giflib.txt", "mingw-w64-runtime.txt", "libavif.txt",
            "dav1d.txt", "libheif.txt", "libde265.txt", "trheif-source.txt"]
PLUGIN_STEMS = ["trpng", "trjpeg", "trwebp", "trgif", "travif", "trheif"]
# The 64-bit edition's helpers and their machines: they run the plug-ins that did not come with it.
HELPERS = {"TrapellaSpi64.exe": "amd64", "TrapellaSpi32.exe": "i386"}

faults = []


def fault(text):
    faults.append(text)


class Pe:
    """The parts of a PE file the checks need."""

    def __init__(self, name, data):
        self.name, self.data = name, data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, symbols, symbol_count, optional_size, self.characteristics = struct.unpack_from(
            "<HHIIIHH", data, pe + 4)
        strings = symbols + 18 * symbol_count  # long section names ("/4") point into this table
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, opt + 68)
        directories = opt + (96 if self.magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            name, vsize, va, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            name = name.rstrip(b"\0").decode("latin-1")
            if name.startswith("/") and symbols:
                name = self.cstring(strings + int(name[1:]))
            self.sections.append((name, va, max(vsize, raw_size), raw))

    def offset(self, rva):
        for _, va, size, raw in self.sections:
            if va <= rva < va + size:
                return rva - va + raw
        raise ValueError(f"RVA {rva:#x} outside every section")

    def safe_handlers(self):
        """How many exception handlers a 32-bit file's SafeSEH table lists; None without a table."""
        rva, size = self.directories[10]  # the load configuration
        if self.magic != 0x10B or not size:
            return None
        at = self.offset(rva)
        length = struct.unpack_from("<I", self.data, at)[0]
        if length < 72:  # too old a layout to hold the table's fields
            return None
        table, count = struct.unpack_from("<II", self.data, at + 64)
        return count if table else None

    def cstring(self, offset):
        return self.data[offset:self.data.index(b"\0", offset)].decode("latin-1")

    def imports(self):
        rva, size = self.directories[1]
        names, at = [], self.offset(rva) if size else None
        while at is not None:
            fields = struct.unpack_from("<IIIII", self.data, at)
            if not any(fields):
                break
            names.append(self.cstring(self.offset(fields[3])))
            at += 20
        return names

    def resources(self):
        """{type: {id: [bytes of each language]}} for numbered resources."""
        rva, size = self.directories[2]
        if not size:
            return {}
        base = self.offset(rva)

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                yield ident, target

        found = {}
        for kind, t in entries(base):
            for ident, n in entries(base + (t & 0x7FFFFFFF)):
                for _, leaf in entries(base + (n & 0x7FFFFFFF)):
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    found.setdefault(kind, {}).setdefault(ident, []).append(self.data[start:start + data_size])
        return found


def version_strings(block):
    """The StringFileInfo values and the fixed file version of a VS_VERSIONINFO block."""
    strings = {}

    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", block, at)
        end = block.index(b"\0\0", at + 6)
        while (end - at - 6) % 2:
            end = block.index(b"\0\0", end + 1)
        key = block[at + 6:end].decode("utf-16-le")
        value = (end + 2 + 3) & ~3
        return length, value_length, kind, key, value

    length, value_length, _, key, value = node(0)
    if key != "VS_VERSION_INFO":
        raise ValueError("not a version block")
    signature, _, ms, ls = struct.unpack_from("<IIII", block, value)
    if signature != 0xFEEF04BD:
        raise ValueError("no fixed file information")
    fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    def walk(at, end):
        while at < end:
            length, value_length, kind, key, value = node(at)
            if length == 0:
                break
            if kind == 1 and value_length and key not in ("StringFileInfo", "VarFileInfo"):
                # Up to the terminating zero: tools disagree on whether the length counts bytes.
                stop = value
                while stop + 1 < at + length and block[stop:stop + 2] != b"\0\0":
                    stop += 2
                strings[key] = block[value:stop].decode("utf-16-le")
            children = (value + (2 * value_length if kind == 1 else value_length) + 3) & ~3
            walk(children, at + length)
            at = (at + length + 3) & ~3

    walk((value + value_length + 3) & ~3, length)
    return fixed, strings


def check_pe(name, data, machine, version, dll, helper=False):
    try:
        pe = Pe(name, data)
    except (ValueError, struct.error) as error:
        return fault(f"{name}: not a Windows file: {error}")
    want_machine, want_magic = MACHINES[machine]
    if (pe.machine, pe.magic) != (want_machine, want_magic):
        fault(f"{name}: machine {pe.machine:#x} / optional header {pe.magic:#x}, not {machine}")
    if bool(pe.characteristics & 0x2000) != dll:
        fault(f"{name}: {'not ' if dll else ''}a DLL")
    if not dll and pe.subsystem != 2:
        fault(f"{name}: subsystem {pe.subsystem}, not the Windows GUI")
    # Large pictures need the address space: 4 GB for a 32-bit program under 64-bit Windows.
    if not dll and not pe.characteristics & 0x0020:
        fault(f"{name}: not large-address-aware")
    for dll_name in pe.imports():
        if dll_name.lower() not in SYSTEM_DLLS:
            fault(f"{name}: imports {dll_name}, which Windows does not provide")
    # The program catches a plug-in's faults with a handler on the thread's frame chain (32-bit
    # Windows): a file marked as using no such handlers, or whose SafeSEH table leaves ours out,
    # would have Windows end it at a plug-in's first fault instead.
    if machine == "i386" and not dll:
        if pe.dll_characteristics & 0x0400:
            fault(f"{name}: marked as using no structured exception handlers (NO_SEH)")
        handlers = pe.safe_handlers()
        if handlers is not None:
            fault(f"{name}: a SafeSEH table of {handlers} handlers: check the fault guard's is among them")
    debug = [s[0] for s in pe.sections if s[0].startswith(".debug")]
    if debug:
        fault(f"{name}: not stripped: {', '.join(debug)}")

    resources = pe.resources()
    versions = resources.get(RT_VERSION, {}).get(1, [])
    if len(versions) != 1:
        fault(f"{name}: {len(versions)} version resources, not one")
    else:
        fixed, strings = version_strings(versions[0])
        major, minor = (int(p) for p in version.split("."))
        if fixed != (major, minor, 0, 0):
            fault(f"{name}: file version {fixed}")
        for key, want in (("ProductName", "Trapella"), ("FileVersion", version), ("ProductVersion", version),
                          ("OriginalFilename", name)):
            if strings.get(key) != want:
                fault(f"{name}: {key} is {strings.get(key)!r}, not {want!r}")
        for key in ("FileDescription", "LegalCopyright"):
            if not strings.get(key):
                fault(f"{name}: no {key}")
    if dll or helper:  # a helper shows no window: no icon, no manifest of its own
        return

    if len(data) > MAX_PROGRAM_BYTES:
        fault(f"{name}: {len(data)} bytes, more than {MAX_PROGRAM_BYTES}")
    groups = resources.get(RT_GROUP_ICON, {})
    if list(groups) != [1] or len(groups[1]) != 1:
        fault(f"{name}: icon groups {list(groups)}, not one with id 1")
    else:
        group = groups[1][0]
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = []
        for i in range(count):
            width, _, _, _, _, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            width = width or 256
            sizes.append(width)
            image = resources.get(RT_ICON, {}).get(ident, [b""])[0]
            if len(image) != size:
                fault(f"{name}: icon image {ident} missing or of the wrong size")
            elif width == 256 and not image.startswith(b"\x89PNG"):
                fault(f"{name}: the 256-pixel icon image is not PNG")
            elif width < 256 and struct.unpack_from("<IiiHH", image) != (40, width, 2 * width, 1, 32):
                fault(f"{name}: the {width}-pixel icon image is not a 32-bit bitmap")
        if sorted(sizes) != [16, 32, 48, 256]:
            fault(f"{name}: icon sizes {sorted(sizes)}")

    manifests = resources.get(RT_MANIFEST, {})
    if list(manifests) != [1] or len(manifests[1]) != 1:
        fault(f"{name}: manifests {dict((k, len(v)) for k, v in manifests.items())}, not one with id 1")
    else:
        text = manifests[1][0].decode("utf-8")
        if not re.search(r'<requestedExecutionLevel\s+level="asInvoker"', text):
            fault(f"{name}: the manifest does not run the program asInvoker")
        for guid in SUPPORTED_OS:
            if f'<supportedOS Id="{{{guid}}}"/>' not in text:
                fault(f"{name}: the manifest lacks supportedOS {guid}")
        if "Common-Controls" in text:
            fault(f"{name}: the manifest asks for the common controls 6")
        # Aware of each monitor's DPI, with the older systems' fall-backs.
        aware = re.search(r"<dpiAware\b[^>]*>\s*([^<]*?)\s*</dpiAware>", text)
        if not aware or aware.group(1).lower() != "true/pm":
            fault(f"{name}: the manifest's dpiAware is not true/pm")
        awareness = re.search(r"<dpiAwareness\b[^>]*>\s*([^<]*?)\s*</dpiAwareness>", text)
        if not awareness or [v.strip() for v in awareness.group(1).split(",")] != ["PerMonitorV2", "PerMonitor"]:
            fault(f"{name}: the manifest's dpiAwareness is not PerMonitorV2, PerMonitor")


def main():
    path, version, machine = sys.argv[1:4]
    folder = f"Trapella-{version}/"
    plugins = [stem + (".sph" if machine == "amd64" else ".spi") for stem in PLUGIN_STEMS]
    helpers = HELPERS if machine == "amd64" else {}
    with zipfile.ZipFile(path) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        expected = {folder + n for n in ["Trapella.exe", "Readme.txt"] + plugins + list(helpers)}
        expected |= {folder + "licenses/" + n for n in LICENCES}
        if set(names) != expected:
            fault(f"zip: extra {sorted(set(names) - expected)}, missing {sorted(expected - set(names))}")
        read = {n: z.read(n) for n in names}

    readme = read.get(folder + "Readme.txt", b"")
    if not readme.startswith(b"\xef\xbb\xbf"):
        fault("Readme.txt: no UTF-8 byte order mark")
    text = readme.decode("utf-8", "replace")
    if "\n" in text.replace("\r\n", ""):
        fault("Readme.txt: lines not ended by CR LF")
    for needed in (f"Trapella {version}", "画像の読み込み", "切り出しウィンドウ", "倍率", "Shift",
                   "Ctrl + C", r"HKEY_CURRENT_USER\SOFTWARE\Quenlock\Susie\Plug-in", "「Path」", ".JPEG",
                   ".PNG", "BMP", ".WEBP", ".GIF", ".AVIF", ".HEIC", ".HEIF", "Trapella.ini", "Independent JPEG Group", "64 ビット版",
                   "TrapellaSpi32.exe", ".sph", "応答しません"):
        if needed not in text:
            fault(f"Readme.txt: does not mention {needed}")
    if not re.search(r"Web ページ +\S+\r\n +電子メール +\S+@\S+\r\n", text):
        fault("Readme.txt: no support addresses")
    if "@" + "TRAPELLA" in text or "@PROJECT" in text:
        fault("Readme.txt: a placeholder was left in")
    for n in LICENCES:
        body = read.get(folder + "licenses/" + n, b"")
        if len(body) < 500:
            fault(f"licenses/{n}: {len(body)} bytes, not a licence text")
    for n, key in (("libjpeg-turbo.txt", b"Modified (3-clause) BSD License"),
                   ("libjpeg-turbo-README.ijg.txt", b"Independent JPEG Group"),
                   ("libpng.txt", b"PNG Reference Library"), ("zlib.txt", b"Jean-loup Gailly and Mark Adler"),
                   ("libwebp.txt", b"Copyright (c) 2010, Google Inc."),
                   ("libwebp-PATENTS.txt", b"Additional IP Rights Grant (Patents)"),
                   ("giflib.txt", b"Eric S. Raymond"),
                   ("libavif.txt", b"Copyright 2019 Joe Drago"),
                   ("dav1d.txt", b"VideoLAN and dav1d authors"),
                   ("libheif.txt", b"GNU LESSER GENERAL PUBLIC LICENSE"),
                   ("libheif.txt", b"GNU GENERAL PUBLIC LICENSE"),
                   ("libde265.txt", b"GNU LESSER GENERAL PUBLIC LICENSE"),
                   ("trheif-source.txt", b"third_party/libheif-1.23.1"),
                   ("trheif-source.txt", b"scripts/package"),
                   ("Trapella.txt", b"MIT License")):
        if key not in read.get(folder + "licenses/" + n, b""):
            fault(f"licenses/{n}: does not hold {key.decode()}")

    for n, dll in [("Trapella.exe", False)] + [(p, True) for p in plugins]:
        if folder + n in read:
            check_pe(n, read[folder + n], machine, version, dll)
    for n, helper_machine in helpers.items():
        if folder + n in read:
            check_pe(n, read[folder + n], helper_machine, version, False, helper=True)

    for f in faults:
        print("FAULT:", f)
    print(f"{path}: {'ok' if not faults else str(len(faults)) + ' faults'}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
