#!/usr/bin/python3
"""Authenticode as packaging/lib/windows-sign.sh gives it to the Windows files: a program, a DLL and an
installer (wixl's, holding the program) signed with the key of a test authority made for the run
(PKCS#12 and, in a SoftHSM token, PKCS#11), checked by osslsigncode and, under Wine, by
WinVerifyTrust as Windows checks a download; their detached signatures attached again to the
unsigned files; a time stamp from an RFC 3161 server on 127.0.0.1.

  tests/windows/authenticode.py PROGRAM.exe LIBRARY.dll VERIFY_TOOL.exe TRUST_TOOL.exe
"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.realpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(CHECKOUT, "tests", "support"))
from testauthority import PASSWORD, Authority, TimeStamps  # noqa: E402

SIGN = os.path.join(CHECKOUT, "packaging", "lib", "windows-sign.sh")
PIN = "20261214"
SOFTHSM = "/usr/lib/softhsm/libsofthsm2.so"
WINE = "/usr/lib/wine/wine64"
HOMEPAGE = "http://www.corvanne.example/softwareDevel/quorixIndex.htm"
# The files signed, by their path in the folder.
FILES = ["quorix.exe", "plugins/library.dll", "quorix.msi"]

# Results of WinVerifyTrust.
TRUSTED = 0
TRUST_E_NOSIGNATURE = 0x800B0100
TRUST_E_BAD_DIGEST = 0x80096010


def run(*command, env=None, check=True, cwd=None):
    return subprocess.run(command, check=check, capture_output=True, text=True, cwd=cwd,
                          env=dict(os.environ, **(env or {})))


def make_files(folder, program, library):
    """The unsigned files: the program, the DLL and an installer holding the program."""
    os.makedirs(os.path.join(folder, "plugins"))
    shutil.copy(program, os.path.join(folder, "quorix.exe"))
    shutil.copy(library, os.path.join(folder, "plugins", "library.dll"))
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(program, os.path.join(work, "quorix.exe"))
        with open(os.path.join(work, "quorix.wxs"), "w", encoding="utf-8") as stream:
            stream.write(textwrap.dedent("""\
                <?xml version="1.0" encoding="utf-8"?>
                <Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
                  <Product Id="5E0C3B10-8A39-4F5B-9D5A-3C1A2B4D6E01" Name="Quorix" Version="1.0.0"
                           Manufacturer="Corvanne Technologies" Language="1033"
                           UpgradeCode="5E0C3B10-8A39-4F5B-9D5A-3C1A2B4D6E02">
                    <Package InstallerVersion="500" Compressed="yes" InstallScope="perUser"/>
                    <Media Id="1" Cabinet="quorix.cab" EmbedCab="yes"/>
                    <Directory Id="TARGETDIR" Name="SourceDir">
                      <Directory Id="LocalAppDataFolder">
                        <Directory Id="INSTALLDIR" Name="Quorix">
                          <Component Id="Program" Guid="5E0C3B10-8A39-4F5B-9D5A-3C1A2B4D6E03"
                                     Win64="yes">
                            <File Id="quorix.exe" Source="quorix.exe" KeyPath="yes"/>
                          </Component>
                        </Directory>
                      </Directory>
                    </Directory>
                    <Feature Id="Quorix" Level="1"><ComponentRef Id="Program"/></Feature>
                  </Product>
                </Wix>
                """))
        run("wixl", "--arch", "x64", "-o", os.path.join(folder, "quorix.msi"), "quorix.wxs",
            cwd=work)


def change_a_byte(path):
    """Changes a byte that the signature covers: in the middle of a program's code, in an
    installer's cabinet."""
    with open(path, "r+b") as stream:
        data = stream.read()
        where = data.index(b"MSCF") + 200 if path.endswith(".msi") else len(data) // 3
        stream.seek(where)
        stream.write(bytes([data[where] ^ 0xFF]))


def verify(path, authority_pem, *options):
    """osslsigncode's verdict on a file: whether it accepts it, and what it said."""
    result = run("osslsigncode", "verify", "-CAfile", authority_pem, *options, "-in", path,
                 check=False)
    return result.returncode == 0, result.stdout + result.stderr


def wine_prefix(folder, authority_pem, trust_tool):
    """The environment of a fresh Wine prefix that trusts the authority."""
    env = dict(os.environ, WINEPREFIX=folder, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    subprocess.run([WINE, "wineboot", "-i"], env=env, check=True, capture_output=True)
    subprocess.run([WINE, trust_tool, "Z:" + authority_pem], env=env, check=True,
                   capture_output=True)
    return env


def win_verify_trust(tool, env, paths):
    """WinVerifyTrust's result and the signer it names, by path."""
    result = subprocess.run([WINE, tool] + ["Z:" + path for path in paths], env=env,
                            capture_output=True, text=True)
    answers = {}
    for line in result.stdout.replace("\r", "").splitlines():
        code, signer, path = line.split("\t")
        answers[path[2:]] = (int(code, 16), signer)
    return answers


class Fixture(unittest.TestCase):
    """A test authority, and a shim in front of osslsigncode that writes down how each run of it
    was started: its command line and its environment."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.authority = Authority(cls.path("authority"))
        cls.shims = cls.path("shims")
        os.makedirs(cls.shims)
        cls.record = cls.path("osslsigncode-runs")
        with open(os.path.join(cls.shims, "osslsigncode"), "w", encoding="ascii") as stream:
            stream.write(textwrap.dedent(f"""\
                #!/bin/sh
                {{ printf '%s\\n' "$*"; env; }} >>{cls.record}
                exec /usr/bin/osslsigncode "$@"
                """))
        os.chmod(os.path.join(cls.shims, "osslsigncode"), 0o755)
        cls.originals = cls.path("unsigned")
        make_files(cls.originals, PROGRAM, LIBRARY)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    @classmethod
    def path(cls, *parts):
        folder = os.path.join(cls.work.name, *parts)
        os.makedirs(os.path.dirname(folder), exist_ok=True)
        return folder

    @classmethod
    def unsigned(cls, name):
        """A copy of the unsigned files, the same bytes each time, as a build gives them."""
        folder = cls.path(name)
        shutil.copytree(cls.originals, folder)
        return folder

    def time_stamps(self):
        server = TimeStamps(self.authority)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return server

    @classmethod
    def sign(cls, folder, files=FILES, **environment):
        """windows-sign.sh sign, with the PKCS#12 file and its password unless told otherwise."""
        env = {name: value for name, value in os.environ.items()
               if not name.startswith("QUORIX_SIGN_")}
        env.update({"QUORIX_SIGN_PKCS12": cls.authority.pkcs12, "QUORIX_SIGN_PASSWORD": PASSWORD,
                    "PATH": cls.shims + os.pathsep + os.environ["PATH"],
                    "no_proxy": "127.0.0.1", "http_proxy": "", "https_proxy": ""})
        env.update(environment)
        return subprocess.run([SIGN, "sign", "Quorix", HOMEPAGE, folder, *files],
                              env={k: v for k, v in env.items() if v is not None},
                              capture_output=True, text=True)


class SigningTest(Fixture):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = cls.unsigned("signed")
        cls.result = cls.sign(cls.folder)

    def test_signs_every_file_so_that_its_authority_accepts_it(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        for name in FILES:
            with self.subTest(name):
                accepted, report = verify(os.path.join(self.folder, name), self.authority.pem)
                self.assertTrue(accepted, report)
                self.assertRegex(report, r"Message digest algorithm +: SHA256")
                for line in ("Text description: Quorix", f"URL description: {HOMEPAGE}",
                             "Subject: /O=Corvanne Technologies"):
                    self.assertIn(line, report)

    def test_another_authority_does_not_accept_them(self):
        for name in FILES:
            with self.subTest(name):
                accepted, report = verify(os.path.join(self.folder, name), self.authority.stranger_pem)
                self.assertFalse(accepted, report)

    def test_a_byte_changed_is_refused(self):
        for name in FILES:
            with self.subTest(name):
                changed = self.path("changed", name)
                shutil.copy(os.path.join(self.folder, name), changed)
                change_a_byte(changed)
                accepted, report = verify(changed, self.authority.pem)
                self.assertFalse(accepted, report)
                self.assertIn("MISMATCH", report)

    def test_the_password_is_on_no_command_line_and_in_no_environment_or_output(self):
        with open(self.record, encoding="utf-8") as stream:
            runs = stream.read()
        self.assertRegex(runs, r"(?m)^sign -pkcs12 ")
        self.assertNotIn(PASSWORD, runs)
        self.assertNotIn(PASSWORD, self.result.stdout + self.result.stderr)


class DetachedSignaturesTest(Fixture):
    """A signed file is the unsigned file with its detached signature attached, byte for byte,
    time stamp or not."""

    def extract_and_attach(self, signed_folder, name):
        signatures = self.path(name, "signatures")
        run(SIGN, "extract", signatures, signed_folder, *FILES)
        unsigned = self.unsigned(f"{name}/unsigned")
        result = run(SIGN, "attach", signatures, unsigned, *FILES, check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        return unsigned

    def test_attached_signatures_give_the_signed_files(self):
        timestamps = self.time_stamps()
        # How it is signed | its name
        cases = [({}, "plain"), ({"QUORIX_SIGN_TIMESTAMP_URL": timestamps.url}, "time-stamped")]
        for environment, name in cases:
            with self.subTest(name):
                signed = self.unsigned(f"{name}/signed")
                result = self.sign(signed, **environment)
                self.assertEqual(result.returncode, 0, result.stderr)
                attached = self.extract_and_attach(signed, name)
                for file in FILES:
                    with open(os.path.join(signed, file), "rb") as first, \
                            open(os.path.join(attached, file), "rb") as second:
                        self.assertEqual(first.read(), second.read(), f"{name} {file}")

    def test_a_signature_of_another_file_is_not_attached(self):
        signed = self.unsigned("other/signed")
        self.assertEqual(self.sign(signed).returncode, 0)
        signatures = self.path("other", "signatures")
        run(SIGN, "extract", signatures, signed, *FILES)
        # The program's signature given for the DLL.
        shutil.copy(os.path.join(signatures, "quorix.exe.p7s"),
                    os.path.join(signatures, "plugins", "library.dll.p7s"))
        unsigned = self.unsigned("other/unsigned")
        result = run(SIGN, "attach", signatures, unsigned, "plugins/library.dll", check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("does not fit", result.stderr)
        result = run(SIGN, "attach", self.path("other", "none"), unsigned, "quorix.exe", check=False)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no signature for quorix.exe", result.stderr)


class TimeStampTest(Fixture):
    def test_a_time_stamped_signature_outlives_its_certificate(self):
        timestamps = self.time_stamps()
        folder = self.unsigned("time-stamped")
        result = self.sign(folder, QUORIX_SIGN_TIMESTAMP_URL=timestamps.url)
        self.assertEqual(result.returncode, 0, result.stderr)
        plain = self.unsigned("plain")
        self.assertEqual(self.sign(plain).returncode, 0)
        # Checked a year on, when the test certificates have expired.
        later = str(int(os.path.getmtime(self.authority.pem)) + 365 * 86400)
        for name in FILES:
            with self.subTest(name):
                accepted, report = verify(os.path.join(folder, name), self.authority.pem,
                                          "-TSA-CAfile", self.authority.pem, "-time", later)
                self.assertTrue(accepted, report)
                self.assertIn("Timestamp Server Signature verification: ok", report)
                accepted, report = verify(os.path.join(plain, name), self.authority.pem,
                                          "-time", later)
                self.assertFalse(accepted, report)


class Pkcs11Test(Fixture):
    def test_signs_with_a_key_in_a_token(self):
        tokens = self.path("tokens")
        os.makedirs(tokens)
        config = self.path("softhsm2.conf")
        with open(config, "w", encoding="ascii") as stream:
            stream.write(f"directories.tokendir = {tokens}\nobjectstore.backend = file\n")
        softhsm = {"SOFTHSM2_CONF": config}
        run("softhsm2-util", "--init-token", "--free", "--label", "quorix", "--pin", PIN,
            "--so-pin", "12345678", env=softhsm)
        run("softhsm2-util", "--import", self.authority.path("signer.key"), "--token", "quorix",
            "--label", "signer", "--id", "01", "--pin", PIN, env=softhsm)
        folder = self.unsigned("token")
        result = self.sign(folder, QUORIX_SIGN_PKCS12=None, QUORIX_SIGN_PASSWORD=PIN,
                           QUORIX_SIGN_PKCS11_MODULE=SOFTHSM,
                           QUORIX_SIGN_KEY="pkcs11:token=quorix;object=signer;type=private",
                           QUORIX_SIGN_CERTS=self.authority.path("signer-chain.pem"), **softhsm)
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in FILES:
            with self.subTest(name):
                accepted, report = verify(os.path.join(folder, name), self.authority.pem)
                self.assertTrue(accepted, report)


class RefusalTest(Fixture):
    def test_refuses_to_sign_without_a_usable_certificate(self):
        inside = os.path.join(CHECKOUT, "build", "signer.p12")
        # The environment | what the refusal says
        cases = [
            ({"QUORIX_SIGN_PKCS12": None}, "no certificate"),
            ({"QUORIX_SIGN_PKCS12": inside}, "lies in the checkout"),
            ({"QUORIX_SIGN_PASSWORD": "not the password"}, "could not be signed"),
            ({"QUORIX_SIGN_PKCS12": None, "QUORIX_SIGN_PKCS11_MODULE": SOFTHSM},
             "names no key in the token"),
        ]
        for number, (environment, refusal) in enumerate(cases):
            with self.subTest(refusal):
                folder = self.unsigned(f"refused-{number}")
                with open(os.path.join(folder, "quorix.exe"), "rb") as stream:
                    before = stream.read()
                result = self.sign(folder, ["quorix.exe"], **environment)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(refusal, result.stderr)
                with open(os.path.join(folder, "quorix.exe"), "rb") as stream:
                    self.assertEqual(stream.read(), before)

    def test_says_whether_a_certificate_is_given(self):
        # The environment | the answer
        cases = [({}, 1), ({"QUORIX_SIGN_PKCS12": "/elsewhere/signer.p12"}, 0),
                 ({"QUORIX_SIGN_PKCS11_MODULE": SOFTHSM}, 0),
                 ({"QUORIX_SIGN_PKCS12": os.path.join(CHECKOUT, "signer.p12")}, 2)]
        clean = {name: None for name in os.environ if name.startswith("QUORIX_SIGN_")}
        for environment, answer in cases:
            with self.subTest(environment=environment):
                env = {k: v for k, v in dict(os.environ, **clean, **environment).items()
                       if v is not None}
                result = subprocess.run([SIGN, "configured"], env=env, capture_output=True)
                self.assertEqual(result.returncode, answer)


class WinVerifyTrustTest(Fixture):
    """What WinVerifyTrust says of the files, under Wine, in a prefix of its own that trusts the
    test authority as Windows trusts a company's. Wine 10 checks that a file is signed, reads the
    signer, and for a program or DLL checks that the signature's digest is the file's. It trusts
    an installer with a byte changed, and any signer's certificate: from an authority nobody
    trusts, for another use than code, expired. Windows refuses all of these; they are checked
    here by osslsigncode alone."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.env = wine_prefix(cls.path("prefix"), cls.authority.pem, TRUST_TOOL)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, check=False)
        super().tearDownClass()

    def win_verify_trust(self, paths):
        return win_verify_trust(VERIFY_TOOL, self.env, paths)

    def test_windows_trusts_what_is_signed_and_whole(self):
        signed = self.unsigned("trusted")
        self.assertEqual(self.sign(signed).returncode, 0)
        paths = [os.path.join(signed, name) for name in FILES]
        answers = self.win_verify_trust(paths)
        for path in paths:
            with self.subTest(os.path.basename(path)):
                self.assertEqual(answers[path], (TRUSTED, "Corvanne Technologies"))

    def test_windows_refuses_what_wine_checks(self):
        signed = self.unsigned("refused")
        self.assertEqual(self.sign(signed).returncode, 0)
        for name in ("quorix.exe", "plugins/library.dll"):
            change_a_byte(os.path.join(signed, name))
        unsigned = self.unsigned("never-signed")
        # The file | what Windows says of it
        cases = [(os.path.join(signed, "quorix.exe"), TRUST_E_BAD_DIGEST),
                 (os.path.join(signed, "plugins/library.dll"), TRUST_E_BAD_DIGEST)] + [
                (os.path.join(unsigned, name), TRUST_E_NOSIGNATURE) for name in FILES]
        answers = self.win_verify_trust([path for path, _ in cases])
        for path, expected in cases:
            with self.subTest(os.path.relpath(path, self.work.name)):
                self.assertEqual(answers[path][0], expected)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    PROGRAM, LIBRARY, VERIFY_TOOL, TRUST_TOOL = map(os.path.realpath, sys.argv[1:5])
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
