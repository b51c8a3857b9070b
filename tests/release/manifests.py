#!/usr/bin/python3
"""Checks the package managers' manifests of a release folder against their schemas (winget's
1.12.0 and Scoop's, in schemas/) and against the released files: every checksum is the file's,
every URL the release's, the product and upgrade codes, scope and Apps & features entry those of
the installer, and what Scoop runs and links is in the zip.

  tests/release/manifests.py RELEASE_FOLDER URL_PATTERN
"""
import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMAS = os.path.join(HERE, "schemas")
PACKAGES = ["python3-jsonschema", "python3-yaml", "python3-rfc3987", "msitools"]


def install_missing():
    """The Debian packages the checks need, where they are missing."""
    try:
        import jsonschema  # noqa: F401
        import rfc3987  # noqa: F401
        import yaml  # noqa: F401
        if shutil.which("msiinfo"):
            return
    except ImportError:
        pass
    subprocess.run([os.path.join(HERE, "..", "..", "scripts", "setup.sh")] + PACKAGES,
                   check=True, stdout=sys.stderr)


install_missing()
import jsonschema  # noqa: E402
import yaml  # noqa: E402

WINGET = {kind: os.path.join(SCHEMAS, "winget", f"manifest.{kind}.1.12.0.json")
          for kind in ("version", "installer", "defaultLocale")}
SCOOP = os.path.join(SCHEMAS, "scoop", "schema.json")


def schema_errors(document, schema_path):
    """What the schema finds wrong with a manifest (read as YAML or JSON), formats included."""
    with open(schema_path, encoding="utf-8") as stream:
        schema = json.load(stream)
    validator = jsonschema.Draft7Validator(
        schema, format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER)
    return [f"{'/'.join(map(str, error.absolute_path)) or '(top)'}: {error.message}"
            for error in validator.iter_errors(document)]


def read_yaml(path):
    with open(path, encoding="utf-8") as stream:
        return yaml.safe_load(stream)


def sha256(path):
    with open(path, "rb") as stream:
        return hashlib.sha256(stream.read()).hexdigest()


def msi_properties(path):
    table = subprocess.run(["msiinfo", "export", path, "Property"], check=True,
                           capture_output=True, text=True).stdout
    return dict(line.split("\t", 1)
                for line in table.replace("\r", "").splitlines()[3:] if line)


def manifests(folder):
    """The manifests of a release folder: winget's by kind, and Scoop's."""
    winget = {}
    for path in glob.glob(os.path.join(folder, "*.yaml")):
        document = read_yaml(path)
        winget[document["ManifestType"]] = (os.path.basename(path), document)
    with open(os.path.join(folder, "quorix.json"), encoding="utf-8") as stream:
        scoop = json.load(stream)
    return winget, scoop


def checks(folder, pattern):
    """(what, passed) for every check of a release folder's manifests."""
    winget, scoop = manifests(folder)
    identifier = winget["version"][1]["PackageIdentifier"]
    version = winget["version"][1]["PackageVersion"]
    url = pattern.replace("$version", version)
    yield "winget has a version, an installer and a default locale manifest", \
        sorted(winget) == ["defaultLocale", "installer", "version"]
    names = {"version": f"{identifier}.yaml", "installer": f"{identifier}.installer.yaml",
             "defaultLocale": f"{identifier}.locale.{winget['version'][1]['DefaultLocale']}.yaml"}
    for kind, (name, document) in sorted(winget.items()):
        errors = schema_errors(document, WINGET[kind])
        yield f"{name} is valid against winget's {kind} schema" + "".join(
            "\n  " + error for error in errors), not errors
        yield f"{name} is named as winget names a {kind} manifest", name == names[kind]
        yield f"{name} is of {identifier} {version}", \
            (document["PackageIdentifier"], document["PackageVersion"]) == (identifier, version)

    installers = winget["installer"][1]["Installers"]
    yield "the installer manifest has the two installers", len(installers) == 2
    for entry in installers:
        name = entry["InstallerUrl"].rsplit("/", 1)[-1]
        path = os.path.join(folder, name)
        yield f"{name}: the URL is the release's", entry["InstallerUrl"] == f"{url}/{name}"
        if not os.path.exists(path):
            yield f"{name} is in the release", False
            continue
        properties = msi_properties(path)
        scope = "user" if name.endswith("-user.msi") else "machine"
        yield f"{name}: the scope is {scope}", entry["Scope"] == scope
        yield f"{name}: the SHA-256 is the file's", entry["InstallerSha256"].lower() == sha256(path)
        yield f"{name}: the product code is the installer's", \
            entry["ProductCode"] == properties["ProductCode"]
        yield f"{name}: Apps & features as the installer writes it", \
            entry["AppsAndFeaturesEntries"] == [{
                "DisplayName": properties["ProductName"],
                "Publisher": properties["Manufacturer"],
                "DisplayVersion": properties["ProductVersion"],
                "ProductCode": properties["ProductCode"],
                "UpgradeCode": properties["UpgradeCode"],
            }]
    codes = [entry.get("ProductCode") for entry in installers]
    yield "the two installers are two products", len(set(codes)) == 2

    errors = schema_errors(scoop, SCOOP)
    yield "quorix.json is valid against Scoop's schema" + "".join(
        "\n  " + error for error in errors), not errors
    x64 = scoop["architecture"]["64bit"]
    name = x64["url"].rsplit("/", 1)[-1]
    path = os.path.join(folder, name)
    yield f"quorix.json: {name} at the release's URL", x64["url"] == f"{url}/{name}"
    yield f"quorix.json: the hash is {name}'s", \
        os.path.exists(path) and x64["hash"] == sha256(path)
    held = set(zipfile.ZipFile(path).namelist()) if os.path.exists(path) else set()
    for what, target in [("bin", scoop["bin"])] + [
            ("a shortcut", shortcut[0]) for shortcut in scoop["shortcuts"]]:
        yield f"quorix.json: {what} is {target}, which the zip holds", \
            f"{x64['extract_dir']}/{target}" in held
    later = scoop["autoupdate"]["architecture"]["64bit"]
    yield "quorix.json: autoupdate gives this release's URL for its version", \
        later["url"].replace("$version", version) == x64["url"] and \
        later["extract_dir"].replace("$version", version) == x64["extract_dir"]
    sums = os.path.join(folder, "SHA256SUMS")
    if os.path.exists(sums):
        # Scoop takes a later version's hash from the line that names the file.
        with open(sums, encoding="utf-8") as stream:
            listed = dict(reversed(line.split()) for line in stream)
        hashes = scoop["autoupdate"]["hash"]["url"].replace("$baseurl", url)
        yield "quorix.json: autoupdate takes hashes from the release's SHA256SUMS", \
            hashes == f"{url}/SHA256SUMS" and listed.get(name) == x64["hash"]


def main():
    failed = 0
    for what, passed in checks(sys.argv[1], sys.argv[2]):
        print(("PASS: " if passed else "FAIL: ") + what)
        failed += not passed
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
