#!/usr/bin/python3
"""The bills of materials and licence folders of a release, made from small fixtures: a .deb, and
a Windows program folder with a Qt source tree and Qt configuration of a few libraries."""
import base64
import glob
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGING = os.path.join(HERE, "..", "..", "packaging", "lib")
COMMIT = "0123456789abcdef0123456789abcdef01234567"
EPOCH = "1765584000"
PATCH = "--- a/src/corelib/io/qfile.cpp\n+++ b/src/corelib/io/qfile.cpp\n@@ -1 +1 @@\n-a\n+b\n"
ZLIB_PATCH = "--- a/src/3rdparty/zlib/src/inflate.c\n+++ b/src/3rdparty/zlib/src/inflate.c\n"


def sha256(path):
    with open(path, "rb") as stream:
        return hashlib.sha256(stream.read()).hexdigest()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as stream:
        stream.write(text)


def tree(folder):
    """Every file of a folder, by its path with '/', with its SHA-256."""
    return {os.path.relpath(path, folder): sha256(path)
            for path in glob.glob(os.path.join(folder, "**"), recursive=True)
            if os.path.isfile(path)}


def run(*command, epoch=EPOCH):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          env=dict(os.environ, SOURCE_DATE_EPOCH=epoch))


def validate(text):
    """The validator's verdict on a bill of materials: its exit status and what it printed."""
    with tempfile.NamedTemporaryFile("w", suffix=".cdx.json") as bom:
        bom.write(text)
        bom.flush()
        result = subprocess.run([os.path.join(HERE, "validate.sh"), bom.name],
                                capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def files_of(bom):
    return {c["name"]: c["hashes"][0]["content"] for c in bom["components"] if c["type"] == "file"}


class DebTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        root = os.path.join(cls.work.name, "root")
        write(os.path.join(root, "usr/bin/quorix"), "program\n")
        write(os.path.join(root, "usr/share/doc/quorix/copyright"), "MIT\n")
        write(os.path.join(root, "DEBIAN/control"), textwrap.dedent("""\
            Package: quorix
            Version: 1.0.0
            Architecture: amd64
            Maintainer: Quorix developers <quorix@corvanne.example>
            Depends: libc6 (>= 2.34), libqt6core6 (>= 6.4.0), editor | notepad
            Recommends: qt6-wayland
            Homepage: http://www.corvanne.example/
            Description: find out who holds an IPv4 address
             Fixture.
            """))
        cls.files = tree(root)
        del cls.files["DEBIAN/control"]
        cls.package = os.path.join(cls.work.name, "quorix_1.0.0_amd64.deb")
        run("dpkg-deb", "--root-owner-group", "--build", root, cls.package)
        cls.text = cls.sbom()
        cls.bom = json.loads(cls.text)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    @classmethod
    def sbom(cls, epoch=EPOCH):
        return run(sys.executable, os.path.join(PACKAGING, "deb-sbom.py"), cls.package,
                   "--commit", COMMIT, epoch=epoch).stdout

    def test_lists_every_installed_file_with_its_checksum(self):
        self.assertEqual(files_of(self.bom),
                         {"/" + name: digest for name, digest in self.files.items()})

    def test_names_quorix_at_its_commit(self):
        quorix = self.bom["metadata"]["component"]
        self.assertEqual((quorix["name"], quorix["version"]), ("Quorix", "1.0.0"))
        self.assertEqual(quorix["pedigree"]["commits"], [{"uid": COMMIT}])
        self.assertEqual(quorix["licenses"], [{"license": {"id": "MIT"}}])

    def test_names_the_packages_it_depends_on(self):
        packages = {c["name"]: (c["scope"], [p["value"] for p in c.get("properties", [])])
                    for c in self.bom["components"] if c["type"] == "library"}
        self.assertEqual(packages, {
            "libc6": ("required", [">= 2.34"]),
            "libqt6core6": ("required", [">= 6.4.0"]),
            "editor": ("required", []),
            "notepad": ("required", []),
            "qt6-wayland": ("optional", []),
        })
        self.assertEqual(len(self.bom["dependencies"][0]["dependsOn"]), len(packages))

    def test_is_valid_cyclonedx(self):
        status, report = validate(self.text)
        self.assertEqual(status, 0, report)

    def test_same_package_same_bytes_other_time_other_serial(self):
        self.assertEqual(self.sbom(), self.text)
        other = json.loads(self.sbom(epoch="1700000000"))
        self.assertEqual(other["metadata"]["timestamp"], "2023-11-14T22:13:20Z")
        self.assertNotEqual(other["serialNumber"], self.bom["serialNumber"])


class WindowsTest(unittest.TestCase):
    """A Qt source with zlib, libpng, FreeType and MD5 (public domain, no licence file), and a Qt
    built with bundled zlib: the cases differ in how libpng and FreeType are configured."""

    LIBRARIES = {
        "zlib": ("Zlib", "LICENSE"),
        "libpng": ("Libpng AND libpng-2.0", "LICENSE"),
        "freetype": ("FTL OR GPL-2.0", "LICENSE.txt"),
        "md5": ("LicenseRef-Qt-Public-Domain", None),
    }

    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.source = os.path.join(self.work.name, "qt6-base")
        for name in ("LGPL-3.0-only", "GPL-3.0-only", "BSD-3-Clause"):
            write(os.path.join(self.source, "LICENSES", name + ".txt"), f"{name} text\n")
        write(os.path.join(self.source, "debian/copyright"), "Files: *\nLicense: LGPL-3\n")
        write(os.path.join(self.source, "debian/changelog"), textwrap.dedent("""\
            qt6-base (6.4.2+dfsg-10) unstable; urgency=medium

              * Fixture.

             -- Debian Qt/KDE Maintainers <qt@example.org>  Sat, 01 Jan 2022 00:00:00 +0000
            """))
        for id, (license, file) in self.LIBRARIES.items():
            folder = os.path.join(self.source, "src/3rdparty", id)
            write(os.path.join(folder, "qt_attribution.json"), json.dumps(
                {"Id": id, "Name": id.upper(), "Version": "1.2.3", "LicenseId": license,
                 "LicenseFile": file, "Copyright": f"Copyright the {id} authors"}))
            if file:
                write(os.path.join(folder, file), f"{id} licence\n")
        self.source_files = os.path.join(self.work.name, "source-files")
        write(os.path.join(self.source_files, "qt6-base_6.4.2+dfsg-10.dsc"), "dsc\n")
        self.patches = os.path.join(self.work.name, "patches")
        write(os.path.join(self.patches, "series"),
              "CVE-2025-5455-qdataurl.patch\nzlib-inflate.patch\n")
        write(os.path.join(self.patches, "CVE-2025-5455-qdataurl.patch"), PATCH)
        write(os.path.join(self.patches, "zlib-inflate.patch"), ZLIB_PATCH)
        self.program = self.program_folder("quorix-1.0.0-win64")
        self.runtime = os.path.join(self.work.name, "mingw-runtime.tsv")
        write(self.runtime, "")

    def tearDown(self):
        self.work.cleanup()

    def program_folder(self, name):
        folder = os.path.join(self.work.name, name)
        write(os.path.join(folder, "quorix.exe"), "quorix.exe")
        return folder

    def notices(self, features, program=None):
        prefix = os.path.join(self.work.name, "qt")

        def defines(value):
            return "".join(f"#define QT_FEATURE_{name} {value(on)}\n"
                           for name, on in features.items())

        write(os.path.join(prefix, "include/QtCore/6.4.2/QtCore/private/qtcore-config_p.h"),
              defines(lambda on: 1 if on else -1))
        # The features of the host tools, which the program's Qt does not have.
        write(os.path.join(prefix, "include/QtCore/qconfig-bootstrapped.h"),
              defines(lambda on: -1 if on else 1))
        return run(sys.executable, os.path.join(PACKAGING, "windows-notices.py"),
                   program or self.program, "--version", "1.0.0", "--commit", COMMIT,
                   "--homepage", "http://www.corvanne.example/", "--mingw-runtime", self.runtime,
                   "--qt-prefix", prefix, "--qt-source", self.source,
                   "--qt-source-files", self.source_files, "--qt-patches", self.patches)

    def bom(self, program=None):
        path = os.path.join(program or self.program, "quorix.cdx.json")
        with open(path, encoding="utf-8") as stream:
            return json.load(stream)

    def test_ships_the_libraries_the_build_has_bundled(self):
        # png, system_png, freetype | bundled libraries
        for png, system_png, freetype, shipped in [
            (True, False, False, {"zlib", "libpng", "md5"}),
            (True, True, False, {"zlib", "md5"}),
            (False, False, True, {"zlib", "freetype", "md5"}),
        ]:
            with self.subTest(png=png, system_png=system_png, freetype=freetype):
                program = self.program_folder(f"png-{png}-{system_png}-freetype-{freetype}")
                self.notices({"system_zlib": False, "png": png, "system_png": system_png,
                              "freetype": freetype, "system_freetype": False}, program)
                qt = self.bom(program)["components"][0]
                bundled = {c["name"] for c in qt["components"]} - {"Qt entry point"}
                self.assertEqual(bundled, shipped)
                licences = {os.path.basename(os.path.dirname(path))
                            for path in glob.glob(os.path.join(program, "licenses/Qt/*/*"))}
                self.assertEqual(licences, shipped - {"md5"})

    def test_licence_texts_are_the_sources_own(self):
        self.notices({"system_zlib": False, "png": True, "system_png": False})
        for shipped, source in [
            ("licenses/Qt/LGPL-3.0-only.txt", "LICENSES/LGPL-3.0-only.txt"),
            ("licenses/Qt/GPL-3.0-only.txt", "LICENSES/GPL-3.0-only.txt"),
            ("licenses/Qt/copyright.txt", "debian/copyright"),
            ("licenses/Qt/zlib/LICENSE.txt", "src/3rdparty/zlib/LICENSE"),
            ("licenses/Qt/libpng/LICENSE.txt", "src/3rdparty/libpng/LICENSE"),
        ]:
            with self.subTest(shipped):
                self.assertEqual(sha256(os.path.join(self.program, shipped)),
                                 sha256(os.path.join(self.source, source)))
        path = os.path.join(self.program, "licenses/Quorix/LICENSE.txt")
        with open(path, encoding="utf-8") as stream:
            self.assertIn("MIT License", stream.read())

    def test_notice_names_qt_its_licence_its_source_and_how_to_relink(self):
        self.notices({"system_zlib": False})
        with open(os.path.join(self.program, "NOTICE.txt"), encoding="utf-8") as stream:
            notice = " ".join(stream.read().split())
        # Linked in, the LGPL asks for the means to relink: the steps, with the release's files.
        for said in ["linked into quorix.exe", "Lesser General Public License version 3",
                     "licenses\\Qt\\LGPL-3.0-only.txt", "qt6-base 6.4.2+dfsg-10",
                     "qt6-base_6.4.2+dfsg-10.dsc", "quorix-1.0.0-qt-patches.tar.gz",
                     "quorix.cdx.json", "tar -xzf quorix-1.0.0-source.tar.gz",
                     "quorix-1.0.0/packaging/qt-patches",
                     "QUORIX_QT_SOURCE=. quorix-1.0.0/packaging/windows-build.sh",
                     "Debian 13's Qt tools are qt6-base 6.4.2+dfsg-10"]:
            self.assertIn(said, notice)

    def test_sbom_finds_qt_in_quorix_exe(self):
        self.notices({"system_zlib": False})
        qt = self.bom()["components"][0]
        within = {c["name"]: c for c in qt["components"]}
        for component in (qt, within["zlib"]):
            with self.subTest(component["name"]):
                locations = [o["location"] for o in component["evidence"]["occurrences"]]
                self.assertEqual(locations[0], "quorix.exe")
                self.assertFalse([place for place in locations
                                  if place.endswith((".dll", ".a"))], locations)

    def test_sbom_lists_every_file_of_the_folder_but_itself(self):
        self.notices({"system_zlib": False, "png": True, "system_png": False})
        listed = tree(self.program)
        del listed["quorix.cdx.json"]
        self.assertEqual(files_of(self.bom()), listed)

    def test_sbom_names_qt_its_patches_and_its_source(self):
        self.notices({"system_zlib": False})
        qt = self.bom()["components"][0]
        self.assertEqual((qt["name"], qt["version"]), ("qt6-base", "6.4.2+dfsg-10"))
        qdataurl, zlib = qt["pedigree"]["patches"]
        self.assertEqual(base64.b64decode(qdataurl["diff"]["text"]["content"]).decode(), PATCH)
        self.assertEqual((qdataurl["type"], qdataurl["resolves"]),
                         ("backport", [{"type": "security", "id": "CVE-2025-5455"}]))
        self.assertEqual((zlib["type"], "resolves" in zlib), ("unofficial", False))
        # The patch to the bundled zlib alone is zlib's too.
        patched = {c["name"]: c.get("pedigree") for c in qt["components"]}
        self.assertEqual(patched["zlib"], {"patches": [{"type": "unofficial"}]})
        self.assertIsNone(patched["md5"])
        dsc = "qt6-base_6.4.2+dfsg-10.dsc"
        hashes = {r["url"]: r.get("hashes") for r in qt["externalReferences"]}[dsc]
        self.assertEqual(hashes[0]["content"], sha256(os.path.join(self.source_files, dsc)))
        licences = {c["name"]: c["licenses"] for c in qt["components"]}
        # Qt's own licence names stand in an expression, as SPDX allows them.
        self.assertEqual(licences["md5"], [{"expression": "LicenseRef-Qt-Public-Domain"}])

    def test_same_folder_same_bytes(self):
        features = {"system_zlib": False, "png": True, "system_png": False}
        self.notices(features)
        first = tree(self.program)
        again = self.program_folder("elsewhere/quorix-1.0.0-win64")
        self.notices(features, again)
        self.assertEqual(tree(again), first)
        self.notices(features)
        self.assertEqual(tree(self.program), first, "a second run in the same folder")

    def test_a_library_qt_adds_stops_the_build(self):
        write(os.path.join(self.source, "src/3rdparty/newlib/qt_attribution.json"),
              json.dumps({"Id": "newlib", "Name": "New", "LicenseId": "MIT"}))
        with self.assertRaises(subprocess.CalledProcessError) as raised:
            self.notices({"system_zlib": False})
        self.assertIn("newlib", raised.exception.stderr)

    def test_a_runtime_library_of_unknown_licence_stops_the_build(self):
        write(self.runtime, "libfoo.a\t/usr/share/common-licenses/GPL-3\n")
        with self.assertRaises(subprocess.CalledProcessError) as raised:
            self.notices({"system_zlib": False})
        self.assertIn("base-files (libfoo.a)", raised.exception.stderr)

    def test_is_valid_cyclonedx(self):
        self.notices({"system_zlib": False, "png": True, "system_png": False})
        with open(os.path.join(self.program, "quorix.cdx.json"), encoding="utf-8") as stream:
            status, report = validate(stream.read())
        self.assertEqual(status, 0, report)


if __name__ == "__main__":
    unittest.main()
