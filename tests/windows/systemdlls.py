#!/usr/bin/python3
"""quorix.exe takes Windows' DLLs from the system's folder only (app/systemdlls.cpp).

Its header tells Windows so for the DLLs it imports: a load configuration directory, whose size
covers DependentLoadFlags, with DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32, in the program
as built and as stripped for shipping. And it calls SetDefaultDllDirectories with the same flag
for the DLLs loaded at run time, from before main (seen in Wine's trace of the call).

A DLL planted beside it, as in a Downloads folder, under the name of one it imports that is not
among Windows' KnownDLLs (VERSION.dll), with Wine told to load native DLLs first as Windows does,
must not run in it. Wine 10 cannot tell that apart: it loads a program's imports from beside the
program whatever DependentLoadFlags says, and what its own DLLs load themselves (secur32 its
security packages as it starts, uxtheme msimg32 when it first draws) from there too whatever
SetDefaultDllDirectories said; only the program's own LoadLibrary calls keep to the system's
folder. So under Wine a planted import
that runs is reported and skipped, not failed; one that does not run passes.

    tests/windows/systemdlls.py QUORIX_EXE PLANTED_DLL_SOURCE CXX_COMPILER STRIP
"""
import os
import re
import selectors
import shutil
import subprocess
import sys
import tempfile
import time

import pefile

LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
DEPENDENT_LOAD_FLAGS_END = 80  # DependentLoadFlags is a WORD at offset 78
LOAD_CONFIG = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG"]
IMPORT = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]
WINE = "/usr/lib/wine/wine64"
PLANTED = "VERSION.dll"

exe, planted_source, compiler, strip = sys.argv[1:5]
failed = 0


def check(what, passed):
    global failed
    print(("PASS: " if passed else "FAIL: ") + what)
    failed += not passed


def check_header(path, what):
    pe = pefile.PE(path, fast_load=True)
    entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[LOAD_CONFIG]
    pe.parse_data_directories([LOAD_CONFIG])
    config = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
    check(f"{what} has a load configuration directory", config is not None and entry.Size > 0)
    if config is None:
        return
    check(f"{what}: its size, {entry.Size}, is the one it gives itself and covers "
          "DependentLoadFlags",
          config.struct.Size == entry.Size and entry.Size >= DEPENDENT_LOAD_FLAGS_END)
    check(f"{what}: DependentLoadFlags is LOAD_LIBRARY_SEARCH_SYSTEM32",
          config.struct.DependentLoadFlags == LOAD_LIBRARY_SEARCH_SYSTEM32)


def imported_names(path, dll):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories([IMPORT])
    return next([i.name.decode() for i in entry.imports if i.name]
                for entry in pe.DIRECTORY_ENTRY_IMPORT if entry.dll.decode().lower() == dll.lower())


def trace_until(pattern, program, **environment):
    """Wine's trace of the program until a line matches (then the program is ended), or a
    minute passes."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(environment)
    process = subprocess.Popen([WINE, program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, errors="replace")
    lines = []
    with selectors.DefaultSelector() as selector:
        selector.register(process.stderr, selectors.EVENT_READ)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and selector.select(deadline - time.monotonic()):
            line = process.stderr.readline()
            lines.append(line)
            if not line or re.search(pattern, line):
                break
    process.kill()
    process.wait()
    return "".join(lines)


with tempfile.TemporaryDirectory() as work:
    check_header(exe, "quorix.exe")
    stripped = os.path.join(work, "stripped.exe")
    subprocess.run([strip, "--strip-unneeded", "-o", stripped, exe], check=True)
    check_header(stripped, "quorix.exe stripped")

    downloads = os.path.join(work, "Downloads")
    os.mkdir(downloads)
    program = shutil.copy(stripped, os.path.join(downloads, "quorix.exe"))
    definitions = os.path.join(work, "planted.def")
    with open(definitions, "w") as file:
        file.write(f"LIBRARY {PLANTED}\nEXPORTS\n" + "".join(
            f"  {name} = planted\n" for name in imported_names(exe, PLANTED)))
    subprocess.run([compiler, "-shared", "-static", "-O2", "-o", os.path.join(downloads, PLANTED),
                    planted_source, definitions], check=True)

    # Relay traces name calls of the functions the prefix's Debug key includes. The call comes
    # from before main, once every DLL the program imports is loaded and started.
    subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude",
                    "/d", "SetDefaultDllDirectories", "/f"], check=True, capture_output=True)
    returned = r"Ret  \S+\.SetDefaultDllDirectories\(\) retval=(\w+)"
    trace = trace_until(returned, program, WINEDEBUG="+relay,+loaddll",
                        WINEDLLOVERRIDES=f"{PLANTED.removesuffix('.dll')}=n,b")
    check("quorix.exe sets the default DLL directories to the system's folder",
          re.search(r"Call \S+\.SetDefaultDllDirectories\(00000800\)", trace) is not None and
          (re.search(returned, trace) or [None, None])[1] == "00000001")
    check(f"quorix.exe has loaded what it imports ({PLANTED} among it)",
          re.search(rf'Loaded L"[^"]*\\{PLANTED}"', trace, re.IGNORECASE) is not None)
    if os.path.exists(os.path.join(downloads, PLANTED + ".ran")):
        print(f"SKIP: {PLANTED} planted beside quorix.exe runs in it under Wine, which loads a "
              "program's imports from beside it whatever DependentLoadFlags says")
    else:
        check(f"{PLANTED} planted beside quorix.exe does not run in it", True)

print(f"{failed} failed")
sys.exit(failed > 0)
