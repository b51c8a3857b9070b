#!/usr/bin/python3
"""Puts into the Windows program folder what its users are owed besides the program: the licence
texts and copyright notices of every component it ships (licenses/), a notice beside quorix.exe
that names Qt's licence and where Qt's source is (NOTICE.txt), and the bill of materials of the
folder (quorix.cdx.json, CycloneDX). The texts are copied from the components' own sources: Qt's
source package, the Debian packages of the MinGW-w64 runtime, Quorix's LICENSE.

  windows-notices.py PROGRAM_FOLDER --version V --commit C --homepage URL --mingw-runtime TSV
                     --qt-prefix DIR --qt-source DIR --qt-source-files DIR --qt-patches DIR

TSV has a line for each part of the MinGW-w64 runtime linked into quorix.exe: its name (a static
library), a tab and the file it is on this machine. Qt is linked into quorix.exe too.
"""
import argparse
import base64
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import textwrap
import urllib.parse

import cyclonedx

SBOM = "quorix.cdx.json"

# The libraries of Qt's source (its qt_attribution.json files) that are built into the Qt that
# quorix.exe links in: the Qt features that must be on (a leading ! off) for each to be.
BUILT_INTO = {
    "zlib": ["!system_zlib"],
    "doubleconversion": ["doubleconversion", "!system_doubleconversion"],
    "pcre2": ["regularexpression", "!system_pcre2"],
    "pcre2-sljit": ["regularexpression", "!system_pcre2"],
    "tinycbor": [],
    "blake2": ["!system_libb2"],
    "md4": [],
    "md5": [],
    "sha1": [],
    "rfc6234": [],
    "sha3_endian": [],
    "sha3_keccak": [],
    "siphash": [],
    "easing": ["easingcurve"],
    "unicode-character-database": [],
    "unicode-cldr": [],
    "tika-mimetypes": ["mimetype_database"],
    "harfbuzz-ng": ["harfbuzz", "!system_harfbuzz"],
    "libpng": ["png", "!system_png"],
    "freetype": ["freetype", "!system_freetype"],
    "freetype-zlib": ["freetype", "!system_freetype"],
    "freetype-bdf": ["freetype", "!system_freetype"],
    "freetype-pcf": ["freetype", "!system_freetype"],
    "grayraster": [],
    "smooth-scaling-algorithm": [],
    "xserverhelper": [],
    "webgradients": [],
    "aglfn": [],
    "icc-srgb-color-profile": [],
    "opengl-headers": ["opengl"],
    "opengl-es2-headers": ["opengl"],
    "vulkan-*": ["vulkan"],  # the Vulkan registry's files, whatever Qt names them
    "vulkanmemoryallocator": ["vulkan"],
    # Qt Gui's Direct3D 12 backend, which every Windows build has.
    "d3d12memoryallocator": [],
    "rhi-miniengine-d3d12-mipmap": [],
    "psl-data": ["topleveldomain"],
    "libpsl": ["topleveldomain"],
}
# Those that never are: other platforms', the build's, the tests', and the image plugins the
# program does not ship. A library Qt adds is in neither table and stops the build until it is.
NEVER_BUILT_INTO = {
    "extra-cmake-modules", "kwin", "android-native-style", "android-gradle-wrapper", "forkfd",
    "libjpeg", "md4c", "pixman", "vera_font", "dejayvu", "xcb-xinput", "qeventdispatcher_cf",
    "libdbus-1-headers", "cocoa-platform-plugin", "valgrind", "cycle", "linuxperf", "catch2",
}
# Texts that a licence file refers to, by its attribution's folder: FreeType's rasterizer is Qt's
# under the FreeType License, which its LICENSE.txt only names.
MORE_TEXTS = {"grayraster": ["../../3rdparty/freetype/docs/FTL.TXT"]}
# What Qt is offered under, leaving out the commercial licence; it ships under the LGPL.
QT_LICENSE = "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only"
# The licences of the Debian packages the MinGW-w64 runtime comes from, as their copyright
# files give them for its DLLs and static libraries, and the texts those files refer to.
GCC_RUNTIME = ("GPL-3.0-or-later WITH GCC-exception-3.1", ["GPL-3"])
MINGW_LICENSES = {
    "gcc-mingw-w64-x86-64-posix-runtime": GCC_RUNTIME,
    "gcc-mingw-w64-x86-64-posix": GCC_RUNTIME,
    "g++-mingw-w64-x86-64-posix": GCC_RUNTIME,
    "mingw-w64-x86-64-dev": ("MIT AND BSD-3-Clause", []),
}


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()


def qt_features(prefix):
    """The features of a Qt build, from the configuration headers it installed; not from
    qconfig-bootstrapped.h, which is the host tools'."""
    features = {}
    headers = [path
               for path in glob.glob(os.path.join(prefix, "include", "**", "*.h"), recursive=True)
               if re.fullmatch(r"(qconfig|qt\w+-config)(_p)?\.h", os.path.basename(path))]
    for header in sorted(headers):
        with open(header, encoding="utf-8") as stream:
            for name, value in re.findall(r"^#define QT_FEATURE_(\w+) (-?1)$", stream.read(), re.M):
                features[name] = value == "1"
    if not features:
        raise SystemExit(f"No Qt features found in {prefix}/include")
    return features


def attributions(source):
    """Qt's bundled libraries as its source describes them, with the folder of each description."""
    found = {}
    descriptions = glob.glob(os.path.join(source, "**", "qt_attribution.json"), recursive=True)
    for path in sorted(descriptions):
        with open(path, encoding="utf-8") as stream:
            entries = json.loads(stream.read(), strict=False)
        for entry in entries if isinstance(entries, list) else [entries]:
            found[entry["Id"]] = (entry, os.path.dirname(path))
    return found


def shipped_attributions(source, features):
    shipped = []
    for library, (entry, folder) in sorted(attributions(source).items()):
        if library in NEVER_BUILT_INTO:
            continue
        known = BUILT_INTO.get(library, next(
            (needs for key, needs in BUILT_INTO.items()
             if key.endswith("*") and library.startswith(key[:-1])), None))
        if known is None:
            raise SystemExit(f"Qt's source describes a library {library} ({folder}) that is not "
                             "known to be built into quorix.exe or not: add it to a table")
        if all(features.get(need.lstrip("!"), False) != need.startswith("!") for need in known):
            shipped.append((entry, folder))
    return shipped


class Folder:
    """The program folder, with the licence texts copied into it."""

    def __init__(self, path):
        self.path = path

    def copy(self, source, name):
        """Copies source to name, which gets .txt if it has not, for Windows to open it."""
        if not name.lower().endswith(".txt"):
            name += ".txt"
        target = os.path.join(self.path, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
        return name

    def write(self, name, text):
        with open(os.path.join(self.path, name), "w", encoding="utf-8") as stream:
            stream.write(text)
        return name


def source_references(folder, name, version):
    """Where a Debian source package is: its files beside the release, with their hashes, and
    Debian's archive."""
    references = []
    for path in sorted(glob.glob(os.path.join(folder, "*"))):
        references.append({"type": "distribution", "url": os.path.basename(path),
                           "comment": "source package file, beside the release's files",
                           "hashes": [{"alg": "SHA-256", "content": cyclonedx.sha256(path)}]})
    references.append(debian_source(name, version))
    return references


def debian_source(name, version):
    # CycloneDX 1.5 has no type of reference for a source; 1.6's "source-distribution" is that.
    return {"type": "distribution",
            "url": f"https://snapshot.debian.org/package/{name}/{urllib.parse.quote(version)}/",
            "comment": f"Debian's source package {name} {version}"}


def and_list(items):
    return ", ".join(items[:-1]) + " and " + items[-1] if len(items) > 1 else "".join(items)


def qt_component(args, folder, features, patches):
    version = run("dpkg-parsechangelog", "-l", os.path.join(args.qt_source, "debian", "changelog"),
                  "-SVersion")
    upstream = version.split("+")[0].split("-")[0]
    notices = [folder.copy(os.path.join(args.qt_source, "LICENSES", name + ".txt"),
                           f"licenses/Qt/{name}.txt")
               for name in ("LGPL-3.0-only", "GPL-3.0-only", "BSD-3-Clause")]
    notices.append(folder.copy(os.path.join(args.qt_source, "debian", "copyright"),
                               "licenses/Qt/copyright"))

    applied = [read_patch(os.path.join(args.qt_patches, name)) for name in patches]

    bundled = []
    for entry, source_folder in shipped_attributions(args.qt_source, features):
        name = entry["Id"]
        # Qt's own LicenseRef- names stand in an expression, where SPDX allows them.
        license = entry.get("LicenseId")
        if not license:
            raise SystemExit(f"Qt's source gives {name} ({source_folder}) no licence: "
                             "name it in the attribution before it ships")
        library = {"type": "library", "bom-ref": "qt6-base/" + name, "name": name}
        if entry.get("Version"):
            library["version"] = entry["Version"]
        library["description"] = entry["Name"]
        library["licenses"] = ([{"expression": license}] if license.startswith("LicenseRef-")
                               else cyclonedx.licenses(license))
        if entry.get("Copyright"):
            # A list of lines in some of Qt 6.8's attributions.
            copyright = entry["Copyright"]
            library["copyright"] = ("\n".join(copyright) if isinstance(copyright, list)
                                    else copyright).strip()
        texts = []
        files = entry.get("LicenseFiles") or re.split(r"\s*,\s*", entry.get("LicenseFile") or "")
        for file in files + MORE_TEXTS.get(name, []):
            if file:
                texts.append(folder.copy(os.path.normpath(os.path.join(source_folder, file)),
                                         f"licenses/Qt/{name}/{os.path.basename(file)}"))
        if entry.get("Homepage"):
            library["externalReferences"] = [{"type": "website", "url": entry["Homepage"]}]
        library["evidence"] = {"occurrences": [{"location": "quorix.exe"}] +
                               [{"location": text} for text in texts]}
        # A patch to a library of Qt's 3rdparty folder alone is that library's too.
        within = os.path.relpath(source_folder, args.qt_source) + "/"
        own = [{key: patch[key] for key in ("type", "resolves") if key in patch}
               for patch, paths in applied
               if within.startswith("src/3rdparty/") and paths
               and all(path.startswith(within) for path in paths)]
        if own:
            library["pedigree"] = {"patches": own}
        bundled.append(library)
    # WinMain, which Qt links into the program itself.
    bundled.append({
        "type": "library", "bom-ref": "qt6-base/entrypoint", "name": "Qt entry point",
        "version": upstream, "licenses": cyclonedx.licenses("BSD-3-Clause"),
        "evidence": {"occurrences": [{"location": "quorix.exe"},
                                     {"location": "licenses/Qt/BSD-3-Clause.txt"}]}})

    qt = {
        "type": "framework", "bom-ref": "qt6-base", "supplier": {"name": "Debian"},
        "name": "qt6-base", "version": version,
        "description": f"Qt {upstream}: Core, Gui, Widgets, Network and their plugins for Windows, "
                       "built with MinGW-w64 from Debian's source package and the patches below",
        "licenses": cyclonedx.licenses(QT_LICENSE),
        "purl": f"pkg:deb/debian/qt6-base@{urllib.parse.quote(version)}?arch=source",
        "externalReferences": source_references(args.qt_source_files, "qt6-base", version),
        "evidence": {"occurrences": [{"location": name}
                                     for name in ["quorix.exe"] + notices]},
        "components": bundled,
    }
    if applied:
        qt["pedigree"] = {"patches": [patch for patch, paths in applied]}
    return qt, version


def read_patch(path):
    """A patch of the series, and the files it changes. One that fixes a known hole is a fix
    taken from upstream; the others are the project's own."""
    with open(path, "rb") as stream:
        diff = stream.read()
    issues = re.findall(r"CVE-\d{4}-\d+", os.path.basename(path))
    patch = {"type": "backport" if issues else "unofficial", "diff": {"text": {
        "contentType": "text/x-diff", "encoding": "base64",
        "content": base64.b64encode(diff).decode()}}}
    if issues:
        patch["resolves"] = [{"type": "security", "id": issue} for issue in issues]
    paths = re.findall(rb"^\+\+\+ b/(\S+)", diff, re.M)
    return patch, [path.decode() for path in paths]


def mingw_components(runtime, folder):
    """The MinGW-w64 runtime's static libraries, by the Debian package each comes from."""
    packages = {}
    for part, host in sorted(runtime.items()):
        package = run("dpkg", "-S", os.path.realpath(host)).split(":")[0]
        packages.setdefault(package, []).append(part)
    components = []
    for package, parts in sorted(packages.items()):
        if package not in MINGW_LICENSES:
            raise SystemExit(f"The licence of {package} ({', '.join(parts)}) is not known")
        expression, common = MINGW_LICENSES[package]
        fields = ("Version", "source:Package", "source:Version", "Built-Using", "Architecture")
        version, source, source_version, built_using, arch = (
            run("dpkg-query", "-W", f"-f=${{{field}}}", package) for field in fields)
        texts = [folder.copy(f"/usr/share/doc/{package}/copyright",
                             f"licenses/MinGW-w64/{package}/copyright")]
        texts += [folder.copy(f"/usr/share/common-licenses/{name}",
                              f"licenses/MinGW-w64/{package}/{name}") for name in common]
        references = [debian_source(source, source_version)]
        # The runtime is built from another package's source too (gcc-12 (= 12.2.0-14)).
        for name, version_of in re.findall(r"([\w.+-]+) \(= ([^)]+)\)", built_using):
            references.append(debian_source(name, version_of))
        components.append({
            "type": "library", "bom-ref": package, "supplier": {"name": "Debian"},
            "name": package, "version": version,
            "description": "MinGW-w64 runtime: " + ", ".join(parts),
            "licenses": cyclonedx.licenses(expression),
            "purl": f"pkg:deb/debian/{package}@{urllib.parse.quote(version)}?arch={arch}",
            "externalReferences": references,
            "evidence": {"occurrences": [{"location": name} for name in ["quorix.exe"] + texts]},
        })
    return components


def notice(version, qt_version, source, patches, homepage, mingw):
    """NOTICE.txt. Qt and the MinGW-w64 runtime are linked into quorix.exe, and the LGPL asks that
    its users can relink it with a Qt of their own (section 4(d)(0)): the release carries what that
    takes, and the notice says how."""
    upstream = qt_version.split("+")[0]
    lgpl = ("under the GNU Lesser General Public License version 3: "
            "licenses\\Qt\\LGPL-3.0-only.txt, with the GNU General Public License version 3 it "
            "builds on, licenses\\Qt\\GPL-3.0-only.txt.")
    built = (f"built from Debian's source package of Qt, qt6-base {qt_version}, with "
             f"{len(patches)} patches of the Quorix project. That source is published beside each "
             f"release of Quorix ({homepage}): {', '.join(source)}, and "
             f"quorix-{version}-qt-patches.tar.gz. Debian keeps the package at "
             f"https://snapshot.debian.org/package/qt6-base/{qt_version}/.")
    gcc = ("GCC's runtime libraries are under the GNU General Public License version 3 with the "
           "GCC Runtime Library Exception.")
    paragraphs = [
        f"Quorix {version} is free software under the MIT licence: licenses\\Quorix\\LICENSE.txt.",
        f"Quorix uses Qt {upstream} (Qt Core, Gui, Widgets and Network, and Qt's Windows "
        f"platform, Windows style and Schannel TLS plugins), linked into quorix.exe, {lgpl} "
        "Qt's copyright notices are in licenses\\Qt\\copyright.txt.",
        f"This Qt is {built}",
        "You may relink Quorix with a Qt you have changed. Quorix's complete source, with the "
        "scripts that build this quorix.exe, is published beside the release as "
        f"quorix-{version}-source.tar.gz. On Debian 12 or 13, in a folder holding it and Qt's "
        f"source files named above: (1) unpack it: tar -xzf quorix-{version}-source.tar.gz; (2) "
        f"add your changes to Qt as a patch in quorix-{version}/packaging/qt-patches and name it "
        "in the file series there; (3) run QUORIX_QT_SOURCE=. "
        f"quorix-{version}/packaging/windows-build.sh. It checks that Debian 13's Qt tools are "
        f"qt6-base {qt_version}, as Qt's source is, builds that Qt from Qt's source files with "
        "the patches, links quorix.exe with it and packs it, in "
        f"quorix-{version}/build/debian13/windows. Without a change, and with Debian 13's "
        "compilers as they were for this release, it gives this quorix.exe byte for byte. "
        "packaging/README.md in the source tells more.",
        "The libraries built into Qt have their licences in licenses\\Qt\\<library>. The "
        f"MinGW-w64 runtime ({and_list(mingw)}), linked into quorix.exe too, has its licences "
        f"in licenses\\MinGW-w64: {gcc}",
        f"{SBOM} lists every file in this folder and every component, with its version, "
        "licence and source (CycloneDX 1.5).",
    ]
    return "\n\n".join(textwrap.fill(text, 78, break_on_hyphens=False, break_long_words=False)
                       for text in paragraphs) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    for option in ("version", "commit", "homepage", "mingw-runtime", "qt-prefix", "qt-source",
                   "qt-source-files", "qt-patches"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    folder = Folder(args.program)
    checkout = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

    subject = cyclonedx.quorix(args.version, args.commit, args.homepage)
    license = folder.copy(os.path.join(checkout, "LICENSE"), "licenses/Quorix/LICENSE.txt")
    subject["evidence"] = {"occurrences": [{"location": "quorix.exe"}, {"location": license}]}
    with open(args.mingw_runtime, encoding="utf-8") as stream:
        runtime = dict(line.split("\t") for line in stream.read().splitlines())
    with open(os.path.join(args.qt_patches, "series"), encoding="utf-8") as stream:
        patches = stream.read().split()
    qt, qt_version = qt_component(args, folder, qt_features(args.qt_prefix), patches)
    mingw = mingw_components(runtime, folder)
    source = sorted(os.listdir(args.qt_source_files), key=lambda name: not name.endswith(".dsc"))
    folder.write("NOTICE.txt", notice(args.version, qt_version, source, patches, args.homepage,
                                      sorted(runtime)))

    components = [qt] + mingw + cyclonedx.folder_files(args.program, leave_out={SBOM})
    dependencies = [{"ref": "quorix", "dependsOn": ["qt6-base"] + [c["bom-ref"] for c in mingw]},
                    {"ref": "qt6-base", "dependsOn": [c["bom-ref"] for c in mingw]}]
    folder.write(SBOM, cyclonedx.document(subject, components, dependencies))


if __name__ == "__main__":
    sys.exit(main())
