#!/usr/bin/python3
"""Checks the Windows files of a release signed under a test authority as a user's system would:
quorix.exe, the zip's one program file, and both installers carry a time-stamped signature that
osslsigncode accepts and WinVerifyTrust (Wine's) trusts; the installers hold the zip's signed files; a byte changed is refused; the signed installer for the
current user installs a program that Windows trusts. Runs in Debian 13, with Wine.

  tests/release/signed-files.py RELEASE_FOLDER AUTHORITY.pem VERIFY_TOOL.exe TRUST_TOOL.exe
"""
import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "windows"))
from authenticode import (TRUSTED, WINE, change_a_byte, verify, win_verify_trust,  # noqa: E402
                          wine_prefix)

failures = []


def check(what, ok, detail=""):
    print(("PASS: " if ok else "FAIL: ") + what + ("" if ok or not detail else "\n" + detail))
    if not ok:
        failures.append(what)


def tree(folder):
    return {os.path.relpath(path, folder): hashlib.sha256(open(path, "rb").read()).hexdigest()
            for path in glob.glob(os.path.join(folder, "**"), recursive=True)
            if os.path.isfile(path)}


def main():
    release, authority, verify_tool, trust_tool = map(os.path.realpath, sys.argv[1:5])
    work = tempfile.mkdtemp()
    archive = glob.glob(os.path.join(release, "quorix-*-win64.zip"))[0]
    name = os.path.basename(archive)[:-len(".zip")]
    packages = [f"{name}.msi", f"{name}-user.msi"]
    with zipfile.ZipFile(archive) as zipped:
        zipped.extractall(work)
    program = os.path.join(work, name)
    with open(os.path.join(program, "quorix.cdx.json"), encoding="utf-8") as stream:
        bom = json.load(stream)
    mingw = [component for component in bom["components"]
             if component.get("description", "").startswith("MinGW-w64 runtime")]
    programs = sorted(path for path in tree(program) if path.endswith((".exe", ".dll")))
    check("quorix.exe is the zip's one program file", programs == ["quorix.exe"], str(programs))

    with tarfile.open(os.path.join(release, f"{name}-signatures.tar.gz")) as signatures:
        signed = sorted(member.name.split("/", 1)[1][:-len(".p7s")]
                        for member in signatures.getmembers() if member.isfile())
    check("the release has the signatures of quorix.exe and both installers, and no others",
          signed == sorted([f"{name}/quorix.exe"] + packages), "\n".join(signed))
    check("the MinGW-w64 runtime is known to the bill of materials", len(mingw) > 0)

    files = {f"{name}/quorix.exe": os.path.join(program, "quorix.exe")}
    files.update({package: os.path.join(release, package) for package in packages})
    for path, file in files.items():
        accepted, report = verify(file, authority, "-TSA-CAfile", authority)
        check(f"{path}: osslsigncode accepts its signature and time stamp",
              accepted and "Timestamp Server Signature verification: ok" in report, report)

    for package in packages:
        extracted = os.path.join(work, "extracted", package)
        subprocess.run(["msiextract", "-C", extracted, files[package]], check=True,
                       capture_output=True)
        held = {os.path.dirname(path) for path in glob.glob(
            os.path.join(extracted, "**", "quorix.exe"), recursive=True)}
        check(f"{package} holds the zip's files, signed",
              len(held) == 1 and tree(held.pop()) == tree(program))

    for path in (f"{name}/quorix.exe", packages[0]):
        changed = os.path.join(work, "changed-" + os.path.basename(path))
        shutil.copy(files[path], changed)
        change_a_byte(changed)
        accepted, report = verify(changed, authority)
        check(f"{path} with a byte changed is refused", not accepted and "MISMATCH" in report)

    env = wine_prefix(os.path.join(work, "prefix"), authority, trust_tool)
    answers = win_verify_trust(verify_tool, env, list(files.values()))
    for path, file in files.items():
        check(f"WinVerifyTrust trusts {path}, signed by Corvanne Technologies",
              answers[file] == (TRUSTED, "Corvanne Technologies"), str(answers[file]))

    install = subprocess.run([WINE, "msiexec", "/i", files[packages[1]], "/qn"], env=env,
                             capture_output=True)
    local = subprocess.run([WINE, "cmd", "/c", "echo %LOCALAPPDATA%"], env=env,
                           capture_output=True, text=True).stdout.strip()
    installed = subprocess.run([WINE, "winepath", "-u", local + "\\Programs\\Quorix"], env=env,
                               capture_output=True, text=True).stdout.strip()
    check(f"the signed {packages[1]} installs quietly", install.returncode == 0)
    check("it installs the zip's files", os.path.isdir(installed) and tree(installed) == tree(program))
    answer = win_verify_trust(verify_tool, env, [os.path.join(installed, "quorix.exe")])
    check("WinVerifyTrust trusts the installed quorix.exe",
          list(answer.values()) == [(TRUSTED, "Corvanne Technologies")], str(answer))
    subprocess.run(["wineserver", "-k"], env=env, check=False)
    shutil.rmtree(work)
    print(f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
