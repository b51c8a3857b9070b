#!/usr/bin/python3
"""The winget and Scoop manifests of a release, made by packaging/lib/windows-manifests.py from a
small release folder: a zip, and the two installers as cmake/quorix.wxs.in makes them (wixl), of
version 2.10, which YAML would read as a number if it were left unquoted."""
import copy
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, HERE)
import manifests  # noqa: E402  (installs what the checks need)

GENERATOR = os.path.join(ROOT, "packaging", "lib", "windows-manifests.py")
VERSION = "2.10"
NAME = f"quorix-{VERSION}-win64"
EPOCH = "1765584000"  # 2025-12-13
PATTERN = "https://downloads.example.org/quorix/$version"
HOMEPAGE = "http://www.corvanne.example/softwareDevel/quorixIndex.htm"

# A program folder of one file, as wixl-heat lists it for packaging/lib/windows-msi.sh.
PROGRAM_FILES = """<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi"><Fragment>
  <DirectoryRef Id="INSTALLDIR">
    <Component Id="quorix.exe" Guid="*" Win64="yes">
      <File Id="quorix.exe" Source="$(var.ProgramFolder)/quorix.exe" KeyPath="yes"/>
    </Component>
  </DirectoryRef>
  <ComponentGroup Id="ProgramFiles"><ComponentRef Id="quorix.exe"/></ComponentGroup>
</Fragment></Wix>
"""


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True,
                          env=dict(os.environ, SOURCE_DATE_EPOCH=EPOCH))


def generate(folder, pattern=PATTERN, check=True):
    return run(sys.executable, GENERATOR, folder, "--url", pattern, check=check)


def make_release(folder):
    """The Windows files of a release, and its manifests."""
    if not shutil.which("wixl"):
        subprocess.run([os.path.join(ROOT, "scripts", "setup.sh"), "wixl"], check=True,
                       stdout=sys.stderr)
    work = os.path.join(folder, "..", "work")
    program = os.path.join(work, NAME)
    os.makedirs(program)
    with open(os.path.join(program, "quorix.exe"), "wb") as stream:
        stream.write(b"MZ stands in for the program")
    with zipfile.ZipFile(os.path.join(folder, f"{NAME}.zip"), "w") as archive:
        archive.write(program, f"{NAME}/")
        archive.write(os.path.join(program, "quorix.exe"), f"{NAME}/quorix.exe")
    with open(os.path.join(ROOT, "cmake", "quorix.wxs.in"), encoding="utf-8") as stream:
        source = stream.read()
    # wixl finds files only by paths relative to the source.
    shutil.copy(os.path.join(ROOT, "ui", "icons", "quorix.ico"), work)
    source = source.replace("@QUORIX_MSI_ICON@", "quorix.ico").replace(
        "@PROJECT_HOMEPAGE_URL@", HOMEPAGE)
    with open(os.path.join(work, "quorix.wxs"), "w", encoding="utf-8") as stream:
        stream.write(source)
    with open(os.path.join(work, "files.wxs"), "w", encoding="utf-8") as stream:
        stream.write(PROGRAM_FILES)
    for scope, suffix, code in (("perMachine", ".msi", "8D3A6A53-1B7C-4C71-8E4A-1F1C0C6A0001"),
                                ("perUser", "-user.msi", "8D3A6A53-1B7C-4C71-8E4A-1F1C0C6A0002")):
        subprocess.run(["wixl", "--arch", "x64", "-D", "Win64=yes", "-D", f"Scope={scope}",
                        "-D", f"Version={VERSION}", "-D", f"ProductCode={code}",
                        "-D", f"ProgramFolder={NAME}", "-o",
                        os.path.realpath(os.path.join(folder, NAME + suffix)),
                        "quorix.wxs", "files.wxs"], cwd=work, check=True, capture_output=True)
    generate(folder)
    # As packaging/release.sh lists the release's files.
    sums = subprocess.run(["sha256sum", "--"] + sorted(os.listdir(folder)), cwd=folder,
                          check=True, capture_output=True, text=True)
    with open(os.path.join(folder, "SHA256SUMS"), "w", encoding="utf-8") as stream:
        stream.write(sums.stdout)


class ReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.work.name, "release")
        os.makedirs(cls.folder)
        make_release(cls.folder)
        cls.winget, cls.scoop = manifests.manifests(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def copy_of_release(self):
        folder = tempfile.mkdtemp(dir=self.work.name)
        shutil.rmtree(folder)
        shutil.copytree(self.folder, folder)
        return folder

    def failed_checks(self, folder, pattern=PATTERN):
        return [what for what, passed in manifests.checks(folder, pattern) if not passed]

    def test_every_check_of_the_release_passes(self):
        for what, passed in manifests.checks(self.folder, PATTERN):
            with self.subTest(what):
                self.assertTrue(passed, what)

    def test_installers_by_scope_with_the_codes_windows_installer_sees(self):
        by_scope = {entry["Scope"]: entry for entry in self.winget["installer"][1]["Installers"]}
        self.assertEqual(by_scope["user"]["InstallerUrl"],
                         f"https://downloads.example.org/quorix/{VERSION}/{NAME}-user.msi")
        self.assertEqual(by_scope["machine"]["InstallerUrl"],
                         f"https://downloads.example.org/quorix/{VERSION}/{NAME}.msi")
        # The upgrade codes are cmake/quorix.wxs.in's, one for each scope.
        self.assertEqual(by_scope["user"]["AppsAndFeaturesEntries"][0]["UpgradeCode"],
                         "{13E85668-A9D0-4F76-AA81-7B0F8CB96BD3}")
        self.assertEqual(by_scope["machine"]["AppsAndFeaturesEntries"][0]["UpgradeCode"],
                         "{BB8F2E3C-2622-465D-B6F0-62B26EA2A0C9}")
        self.assertEqual(by_scope["user"]["ProductCode"], "{8D3A6A53-1B7C-4C71-8E4A-1F1C0C6A0002}")
        self.assertEqual(by_scope["machine"]["AppsAndFeaturesEntries"][0]["DisplayName"], "Quorix")

    def test_versions_and_dates_are_read_back_as_written(self):
        installer = self.winget["installer"][1]
        self.assertEqual(installer["PackageVersion"], VERSION)
        self.assertEqual(installer["ReleaseDate"], "2025-12-13")
        self.assertEqual(self.scoop["version"], VERSION)

    def test_the_same_release_gives_the_same_manifests(self):
        again = self.copy_of_release()
        generate(again)
        for name in os.listdir(self.folder):
            with self.subTest(name), open(os.path.join(self.folder, name), "rb") as first, \
                    open(os.path.join(again, name), "rb") as second:
                self.assertEqual(first.read(), second.read())

    def test_checks_find_a_release_file_that_is_not_the_manifests(self):
        # A release file | what is done to it | the check that fails
        cases = [
            (f"{NAME}-user.msi", b"changed", f"{NAME}-user.msi: the SHA-256 is the file's"),
            (f"{NAME}.zip", b"changed", f"quorix.json: the hash is {NAME}.zip's"),
        ]
        for name, tail, failing in cases:
            with self.subTest(name):
                folder = self.copy_of_release()
                with open(os.path.join(folder, name), "ab") as stream:
                    stream.write(tail)
                self.assertIn(failing, self.failed_checks(folder))

    def test_checks_find_manifests_for_another_download_location(self):
        self.assertIn(f"{NAME}.msi: the URL is the release's",
                      self.failed_checks(self.folder, "https://elsewhere.example/$version"))

    def test_schemas_refuse_what_the_package_managers_refuse(self):
        # The manifest | a change | why it is wrong
        cases = [
            ("installer", lambda m: m["Installers"][0].update(Scope="users"), "no such scope"),
            ("installer", lambda m: m["Installers"][1].pop("InstallerSha256"), "no checksum"),
            ("installer", lambda m: m["Installers"][0].update(InstallerUrl="ftp://x/y.msi"),
             "not http(s)"),
            ("installer", lambda m: m.update(ReleaseDate="13.12.2025"), "no date"),
            ("version", lambda m: m.update(ManifestVersion="1.12"), "no manifest version"),
            ("version", lambda m: m.update(PackageVersion=2.1), "a number for a version"),
            ("defaultLocale", lambda m: m.pop("License"), "no licence"),
        ]
        for kind, change, why in cases:
            with self.subTest(why):
                document = copy.deepcopy(self.winget[kind][1])
                change(document)
                self.assertTrue(manifests.schema_errors(document, manifests.WINGET[kind]))
        scoop_cases = [
            (lambda m: m["architecture"]["64bit"].update(hash="sha256:0123"), "a short hash"),
            (lambda m: m.update(homepage="not a URL"), "a homepage that is no URI"),
            (lambda m: m["architecture"]["64bit"].update(url=m["autoupdate"]["architecture"]
                                                          ["64bit"]["url"]),
             "$version outside autoupdate"),
            (lambda m: m.update(bins="quorix.exe"), "a key Scoop does not know"),
            (lambda m: m["checkver"].update(regex="quorix-(["), "a checkver that is no regex"),
        ]
        for change, why in scoop_cases:
            with self.subTest(why):
                document = copy.deepcopy(self.scoop)
                change(document)
                self.assertTrue(manifests.schema_errors(document, manifests.SCOOP))

    def test_scoop_finds_later_versions_where_the_pattern_puts_them(self):
        # The URL pattern | where checkver looks
        cases = [
            ("https://github.com/corvanne/quorix/releases/download/v$version",
             {"github": "https://github.com/corvanne/quorix"}),
            ("https://github.com/corvanne/quorix/releases/download/$version",
             {"github": "https://github.com/corvanne/quorix"}),
            ("https://downloads.example.org/quorix/$version/",
             {"url": "https://downloads.example.org/quorix/",
              "regex": r"quorix-([\d.]+)-win64\.zip"}),
        ]
        for pattern, expected in cases:
            with self.subTest(pattern):
                folder = self.copy_of_release()
                generate(folder, pattern)
                _, scoop = manifests.manifests(folder)
                self.assertEqual(scoop["checkver"], expected)
                self.assertEqual(
                    scoop["autoupdate"]["architecture"]["64bit"]["url"],
                    pattern.rstrip("/") + "/quorix-$version-win64.zip")
                self.assertEqual(self.failed_checks(folder, pattern.rstrip("/")), [])

    def test_refuses_what_would_make_wrong_manifests(self):
        # A change to the release or the pattern | what the refusal says
        def mislabelled(folder):
            os.replace(os.path.join(folder, f"{NAME}-user.msi"), os.path.join(folder, f"{NAME}.msi"))
            shutil.copy(os.path.join(folder, f"{NAME}.msi"), os.path.join(folder, f"{NAME}-user.msi"))
        cases = [
            (mislabelled, PATTERN, "installs for the user, which its name does not say"),
            (lambda folder: None, "https://downloads.example.org/quorix/latest",
             "no http(s) URL with $version in it"),
        ]
        for change, pattern, refusal in cases:
            with self.subTest(refusal):
                folder = self.copy_of_release()
                change(folder)
                result = generate(folder, pattern, check=False)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(refusal, result.stderr)


if __name__ == "__main__":
    unittest.main()
