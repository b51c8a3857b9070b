#!/usr/bin/python3
"""Writes the package managers' manifests of a release into its folder: winget's multi-file
manifest (version, installer and default locale, manifest version 1.12.0) for both installers,
and Scoop's for the zip. What the installers tell Windows (product and upgrade codes, scope, the
Apps & features entry) is read out of the installers themselves (msiinfo), each file's SHA-256
out of the file; the download location of every release is the URL pattern given, in which
$version stands for the version.

  windows-manifests.py RELEASE_FOLDER --url https://host/path/$version
"""
import argparse
import datetime
import glob
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

from cyclonedx import sha256

HERE = os.path.dirname(os.path.abspath(__file__))
METAINFO = os.path.join(HERE, "..", "..", "data", "example.corvanne.Quorix.metainfo.xml.in")
PACKAGE_IDENTIFIER = "Corvanne.Quorix"
MANIFEST_VERSION = "1.12.0"
LOCALES = {"1033": "en-US"}
# Scoop's name for the app is its manifest's file name.
SCOOP_MANIFEST = "quorix.json"


def fail(message):
    sys.exit(f"windows-manifests.py: {message}")


def msi_properties(path):
    table = subprocess.run(["msiinfo", "export", path, "Property"], check=True,
                           capture_output=True, text=True).stdout
    # A header of three lines: the columns, their types and the table's key.
    rows = [line.split("\t", 1) for line in table.replace("\r", "").splitlines()[3:] if line]
    return dict(rows)


def installer(path, url):
    """The winget installer entry of an installer, as Windows Installer will see it."""
    properties = msi_properties(path)
    # A package that sets no ALLUSERS installs for the user who runs it.
    scope = "machine" if properties.get("ALLUSERS") == "1" else "user"
    if (scope == "user") != path.endswith("-user.msi"):
        fail(f"{os.path.basename(path)} installs for the {scope}, which its name does not say")
    # Apps & features shows what Windows Installer writes into the product's uninstall key.
    entry = {
        "DisplayName": properties["ProductName"],
        "Publisher": properties["Manufacturer"],
        "DisplayVersion": properties["ProductVersion"],
        "ProductCode": properties["ProductCode"],
        "UpgradeCode": properties["UpgradeCode"],
    }
    return properties, {
        "Architecture": "x64",
        "Scope": scope,
        "InstallerUrl": f"{url}/{os.path.basename(path)}",
        "InstallerSha256": sha256(path).upper(),
        "ProductCode": properties["ProductCode"],
        "AppsAndFeaturesEntries": [entry],
    }


def metainfo():
    root = ElementTree.parse(METAINFO).getroot()
    # The first paragraph alone: the second says where the report goes on Linux.
    first = root.find("description").find("p")
    return {
        "summary": root.findtext("summary"),
        "description": " ".join(first.text.split()),
        "license": root.findtext("project_license"),
    }


# YAML: plain where that can only be read back as the same string, else double-quoted, as JSON
# quotes it (JSON's strings are YAML's). Versions, dates and codes are always quoted.
PLAIN = re.compile(r"[A-Za-z][A-Za-z0-9._+/-]*(?: [A-Za-z0-9._+/()&,-]+)*")
NOT_PLAIN = {"true", "false", "yes", "no", "on", "off", "null", "y", "n"}


def yaml_scalar(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if PLAIN.fullmatch(value) and value.lower() not in NOT_PLAIN:
        return value
    return json.dumps(value, ensure_ascii=False)


def yaml_lines(node, indent=""):
    lines = []
    for key, value in node.items():
        if isinstance(value, dict):
            lines += [f"{indent}{key}:"] + yaml_lines(value, indent + "  ")
        elif isinstance(value, list):
            lines.append(f"{indent}{key}:")
            for item in value:
                if isinstance(item, dict):
                    item_lines = yaml_lines(item, indent + "  ")
                    lines.append(indent + "- " + item_lines[0][len(indent) + 2:])
                    lines += item_lines[1:]
                else:
                    lines.append(f"{indent}- {yaml_scalar(item)}")
        else:
            lines.append(f"{indent}{key}: {yaml_scalar(value)}")
    return lines


def write_yaml(folder, name, schema, node):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as stream:
        stream.write(f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{schema}."
                     f"{MANIFEST_VERSION}.schema.json\n\n")
        stream.write("\n".join(yaml_lines(node)) + "\n")


def checkver(pattern):
    """Where Scoop looks for a later version: a GitHub project's latest release, or the folder
    the release folders lie in."""
    github = re.fullmatch(r"(https://github\.com/[^/]+/[^/]+)/releases/download/v?\$version", pattern)
    if github:
        return {"github": github.group(1)}
    return {"url": pattern[:pattern.index("$version")].rsplit("/", 1)[0] + "/",
            "regex": r"quorix-([\d.]+)-win64\.zip"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--url", required=True)
    args = parser.parse_args()
    pattern = args.url.rstrip("/")
    if not re.match(r"https?://", pattern) or "$version" not in pattern:
        fail(f"the URL pattern {args.url} is no http(s) URL with $version in it")

    zips = glob.glob(os.path.join(args.folder, "quorix-*-win64.zip"))
    if len(zips) != 1:
        fail(f"{args.folder} holds {len(zips)} Windows zips, not one")
    archive = zips[0]
    version = os.path.basename(archive)[len("quorix-"):-len("-win64.zip")]
    url = pattern.replace("$version", version)
    packages = [archive[:-len(".zip")] + suffix for suffix in (".msi", "-user.msi")]
    installers = [installer(path, url) for path in packages]
    properties = installers[0][0]
    if properties["ProductVersion"] != version:
        fail(f"the installers are of version {properties['ProductVersion']}, the zip of {version}")
    locale = LOCALES[properties["ProductLanguage"]]
    about = metainfo()
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or subprocess.run(
        ["git", "log", "-1", "--format=%ct"], check=True, capture_output=True, text=True,
        cwd=HERE).stdout)
    date = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).date().isoformat()
    common = {"PackageIdentifier": PACKAGE_IDENTIFIER, "PackageVersion": version}

    write_yaml(args.folder, f"{PACKAGE_IDENTIFIER}.yaml", "version", {
        **common, "DefaultLocale": locale,
        "ManifestType": "version", "ManifestVersion": MANIFEST_VERSION})
    write_yaml(args.folder, f"{PACKAGE_IDENTIFIER}.installer.yaml", "installer", {
        **common,
        "InstallerLocale": locale,
        "Platform": ["Windows.Desktop"],
        "InstallerType": "wix",
        "InstallModes": ["interactive", "silent", "silentWithProgress"],
        # The installers put Quorix into INSTALLDIR; TARGETDIR, winget's default, is not it.
        "InstallerSwitches": {"InstallLocation": 'INSTALLDIR="<INSTALLPATH>"'},
        "UpgradeBehavior": "install",
        "ReleaseDate": date,
        "Installers": [entry for _, entry in installers],
        "ManifestType": "installer", "ManifestVersion": MANIFEST_VERSION})
    write_yaml(args.folder, f"{PACKAGE_IDENTIFIER}.locale.{locale}.yaml", "defaultLocale", {
        **common,
        "PackageLocale": locale,
        "Publisher": properties["Manufacturer"],
        "PackageName": properties["ProductName"],
        "PackageUrl": properties["ARPURLINFOABOUT"],
        "License": about["license"],
        "ShortDescription": about["summary"],
        "Description": about["description"],
        "Moniker": "quorix",
        "Tags": ["whois", "ipv4"],
        "ManifestType": "defaultLocale", "ManifestVersion": MANIFEST_VERSION})

    with zipfile.ZipFile(archive) as zipped:
        folder = zipped.namelist()[0].split("/")[0]
        if f"{folder}/quorix.exe" not in zipped.namelist():
            fail(f"{os.path.basename(archive)} holds no {folder}/quorix.exe")
    zip_name = os.path.basename(archive)
    scoop = {
        "version": version,
        "description": about["summary"],
        "homepage": properties["ARPURLINFOABOUT"],
        "license": about["license"],
        "architecture": {"64bit": {
            "url": f"{url}/{zip_name}",
            "hash": sha256(archive),
            "extract_dir": folder,
        }},
        "bin": "quorix.exe",
        "shortcuts": [["quorix.exe", properties["ProductName"]]],
        "checkver": checkver(pattern),
        "autoupdate": {
            "architecture": {"64bit": {
                "url": f"{pattern}/{zip_name.replace(version, '$version')}",
                "extract_dir": folder.replace(version, "$version"),
            }},
            "hash": {"url": "$baseurl/SHA256SUMS"},
        },
    }
    with open(os.path.join(args.folder, SCOOP_MANIFEST), "w", encoding="utf-8") as stream:
        stream.write(json.dumps(scoop, indent=4, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
