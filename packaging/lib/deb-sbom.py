#!/usr/bin/python3
"""Writes the bill of materials of a Quorix .deb (CycloneDX 1.5) to standard output: every file
the package installs with its SHA-256, Quorix at its commit, and the Debian packages it depends
on, which bring their own licences and copyright files.

  deb-sbom.py PACKAGE.deb --commit C
"""
import argparse
import hashlib
import io
import re
import subprocess
import sys
import tarfile
import urllib.parse

import cyclonedx


def field(package, name):
    return subprocess.run(["dpkg-deb", "-f", package, name], check=True, capture_output=True,
                          text=True).stdout.strip()


def files(package):
    """The package's regular files as components, by their installed paths."""
    content = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], check=True,
                             capture_output=True).stdout
    found = {}
    with tarfile.open(fileobj=io.BytesIO(content)) as archive:
        for member in archive:
            if member.isfile():
                data = archive.extractfile(member).read()
                found["/" + member.name.lstrip("./")] = hashlib.sha256(data).hexdigest()
    return [cyclonedx.file_component(name, digest) for name, digest in sorted(found.items())]


def codename():
    with open("/etc/os-release", encoding="utf-8") as stream:
        return re.search(r"^VERSION_CODENAME=(\w+)", stream.read(), re.M).group(1)


def relations(text, scope, release):
    """The packages of a Depends or Recommends field, each alternative as one, with the
    constraint the field puts on it."""
    components = []
    for alternative in re.split(r"\s*[,|]\s*", text):
        match = re.match(r"^([a-z0-9.+-]+)(?::\w+)?\s*(?:\(([^)]*)\))?$", alternative)
        if not match:
            continue
        name, constraint = match.groups()
        component = {"type": "library", "bom-ref": "deb:" + name, "supplier": {"name": "Debian"},
                     "name": name, "scope": scope,
                     "licenses": cyclonedx.licenses(f"name:see /usr/share/doc/{name}/copyright"),
                     "purl": f"pkg:deb/debian/{name}?arch=amd64",
                     "externalReferences": [{
                         "type": "distribution",
                         "url": f"https://packages.debian.org/{release}/{urllib.parse.quote(name)}",
                         "comment": "the package, its copyright file and its source package"}]}
        if constraint:
            component["properties"] = [{"name": "debian:constraint", "value": constraint}]
        components.append(component)
    return components


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("package")
    parser.add_argument("--commit", required=True)
    args = parser.parse_args()

    subject = cyclonedx.quorix(field(args.package, "Version"), args.commit,
                               field(args.package, "Homepage"))
    subject["evidence"] = {"occurrences": [{"location": "/usr/bin/quorix"},
                                           {"location": "/usr/share/doc/quorix/copyright"}]}
    release = codename()
    depends = relations(field(args.package, "Depends"), "required", release)
    recommends = relations(field(args.package, "Recommends"), "optional", release)
    packages = depends + recommends
    sys.stdout.write(cyclonedx.document(
        subject, packages + files(args.package),
        [{"ref": "quorix", "dependsOn": [package["bom-ref"] for package in packages]}]))


if __name__ == "__main__":
    main()
