#!/usr/bin/python3
"""Reads the application manifest out of a built quorix.exe and checks what it tells Windows.

    tests/windows/manifest.py QUORIX_EXE VERSION
"""
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}

exe, version = sys.argv[1], sys.argv[2]
failed = 0


def check(what, passed):
    global failed
    print(("PASS: " if passed else "FAIL: ") + what)
    failed += not passed


def manifests(path):
    """(id, bytes) of every RT_MANIFEST resource."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append((name.id, pe.get_data(data.OffsetToData, data.Size)))
    return found


found = manifests(exe)
check("quorix.exe has one manifest, the one CreateProcess reads (id 1)",
      [ident for ident, _ in found] == [CREATEPROCESS_MANIFEST_RESOURCE_ID])
if not found:
    sys.exit(1)
text = found[0][1]
assembly = ElementTree.fromstring(text)

identity = assembly.find(ASM_V1 + "assemblyIdentity")
check("it names the program example.corvanne.Quorix, for amd64",
      identity is not None and identity.get("name") == "example.corvanne.Quorix"
      and identity.get("type") == "win32" and identity.get("processorArchitecture") == "amd64")
check(f"it gives the program's version, {version}.0",
      identity is not None and identity.get("version") == version + ".0")

level = assembly.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                      f"{ASM_V3}requestedExecutionLevel")
check("the program runs as its invoker, without elevation",
      level is not None and level.get("level") == "asInvoker" and level.get("uiAccess") == "false")

systems = [os.get("Id") for os in
           assembly.findall(f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/"
                            f"{COMPATIBILITY}supportedOS")]
for guid, name in SUPPORTED_OS.items():
    check(f"it supports {name}", guid in systems)
check("it names no other system", sorted(systems) == sorted(SUPPORTED_OS))

settings = f"{ASM_V3}application/{ASM_V3}windowsSettings/"
awareness = assembly.findtext(settings + SETTINGS_2016 + "dpiAwareness")
check("it is aware of each monitor's DPI (v2), as Qt asks at its start",
      awareness is not None and awareness.replace(" ", "").split(",")[0] == "PerMonitorV2")
check("Windows before 10 1607 take per-monitor awareness",
      assembly.findtext(settings + SETTINGS_2005 + "dpiAware") == "true/pm")
check("it sets no code page: the report stays in the system's ANSI code page",
      not any(element.tag.endswith("}activeCodePage") for element in assembly.iter()))

print("manifest checks failed" if failed else "manifest checks passed")
sys.exit(1 if failed else 0)
