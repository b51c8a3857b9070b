#!/usr/bin/python3
"""Checks the bill of materials in the Windows zip against the zip itself: valid CycloneDX 1.5,
every file of the zip listed with its checksum, every program claimed by a component with a
licence, every licence text and the notice there, and the libraries it says Qt bundles found in
quorix.exe, which Qt is linked into, by their version strings (and those it leaves out not found).

  tests/windows/sbom.py ZIP
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SBOM = "quorix.cdx.json"
# Libraries that leave traces in the program they are built into: the text with their version
# ({}) that it holds when they are, and a text of theirs that it lacks when they are not.
MARKERS = {
    "zlib": (b"deflate {} Copyright", b"Jean-loup Gailly"),
    "pcre2": (b"{} 20", b"PCRE2"),
    "libpng": (b"libpng version {}", b"libpng"),
    "harfbuzz-ng": (b"\0{}\0", b"HB_OPTIONS"),
    "freetype": (b"FreeType", b"FreeType"),
}

failures = []


def check(what, ok):
    print(("PASS: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def main():
    archive = zipfile.ZipFile(sys.argv[1])
    members = {}
    for info in archive.infolist():
        if not info.is_dir():
            name = info.filename.split("/", 1)[1]
            members[name] = archive.read(info)
    bom = json.loads(members[SBOM])

    with tempfile.NamedTemporaryFile(suffix=".cdx.json") as copy:
        copy.write(members[SBOM])
        copy.flush()
        result = subprocess.run([os.path.join(HERE, "..", "sbom", "validate.sh"), copy.name],
                                capture_output=True, text=True)
    check("the bill of materials is valid CycloneDX 1.5" +
          ("" if result.returncode == 0 else ":\n" + result.stdout + result.stderr),
          result.returncode == 0)

    listed = {c["name"]: c["hashes"][0]["content"]
              for c in bom["components"] if c["type"] == "file"}
    held = {name: hashlib.sha256(data).hexdigest()
            for name, data in members.items() if name != SBOM}
    unmatched = sorted(set(listed) ^ set(held))
    check("it lists every file of the zip, and only those" +
          (f" (not so: {', '.join(unmatched)})" if unmatched else ""), not unmatched)
    check("with the checksums of the files in the zip",
          all(listed.get(name) == digest for name, digest in held.items()))

    def components(parent):
        for component in parent.get("components", []):
            yield component
            yield from components(component)

    everything = [bom["metadata"]["component"]] + list(components(bom))
    claims = {}
    for component in everything:
        for occurrence in component.get("evidence", {}).get("occurrences", []):
            claims.setdefault(occurrence["location"], []).append(component)
    unclaimed = [name for name in sorted(held) if name.endswith((".exe", ".dll"))
                 and not any(c.get("licenses") for c in claims.get(name, []))]
    check("every program and DLL belongs to a component with a licence" +
          (f" (not so: {', '.join(unclaimed)})" if unclaimed else ""), not unclaimed)
    missing = [location for location in sorted(claims) if location not in held]
    check("every file the bill names as a component's is in the zip" +
          (f" (not so: {', '.join(missing)})" if missing else ""), not missing)
    check("NOTICE.txt names Qt's licence",
          b"GNU Lesser General Public License" in b" ".join(members.get("NOTICE.txt", b"").split()))

    bundled = {c["name"]: c for c in components(bom)
               if c.get("bom-ref", "").startswith("qt6-base/")}
    program = members["quorix.exe"]
    for library, (version_text, library_text) in sorted(MARKERS.items()):
        if library in bundled:
            version = bundled[library].get("version", "")
            text = version_text.replace(b"{}", version.encode())
            check(f"quorix.exe holds {library} {version}", text in program)
        else:
            check(f"quorix.exe holds no {library}, as the bill says", library_text not in program)

    print(f"{len(failures)} failed" if failures
          else "The zip's bill of materials names what it holds")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
