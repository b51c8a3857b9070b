"""A bill of materials in CycloneDX 1.5 JSON, the same bytes for the same contents: its time is
SOURCE_DATE_EPOCH, its serial number a hash of the rest, and its lists are in the order given."""
import datetime
import hashlib
import json
import os
import re
import uuid

# Licences that SPDX does not list go by name.
_SPDX_ID = re.compile(r"^[A-Za-z0-9.+-]+$")


def licenses(expression):
    """The licences of a component: a single SPDX identifier, an SPDX expression or a name."""
    if expression.startswith("name:"):
        return [{"license": {"name": expression[len("name:"):]}}]
    if _SPDX_ID.match(expression):
        return [{"license": {"id": expression}}]
    return [{"expression": expression}]


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def file_component(name, digest):
    """A shipped file, by its path in the artefact, with its SHA-256."""
    return {
        "type": "file",
        "bom-ref": "file:" + name,
        "name": name,
        "hashes": [{"alg": "SHA-256", "content": digest}],
    }


def folder_names(folder):
    """The paths of a folder's files within it, '/' between folders, in order."""
    names = []
    for root, dirs, files in os.walk(folder):
        for file in files:
            names.append(os.path.relpath(os.path.join(root, file), folder).replace(os.sep, "/"))
    return sorted(names)


def folder_files(folder, leave_out=()):
    """The files of a folder as components, in the order of their paths."""
    return [file_component(name, sha256(os.path.join(folder, name)))
            for name in folder_names(folder) if name not in leave_out]


def quorix(version, commit, homepage):
    """Quorix itself, at its commit."""
    return {
        "type": "application",
        "bom-ref": "quorix",
        "supplier": {"name": "Corvanne Technologies"},
        "name": "Quorix",
        "version": version,
        "licenses": licenses("MIT"),
        "externalReferences": [{"type": "website", "url": homepage}],
        "pedigree": {"commits": [{"uid": commit}]},
    }


def _timestamp():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        raise SystemExit("SOURCE_DATE_EPOCH is not set: a bill of materials takes its time from it")
    moment = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    return moment.strftime("%Y-%m-%dT%H:%M:%SZ")


def document(subject, components, dependencies):
    """The bill of materials of subject (metadata.component) as JSON text."""
    bom = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": "",
        "version": 1,
        "metadata": {"timestamp": _timestamp(), "component": subject},
        "components": components,
        "dependencies": dependencies,
    }
    content = json.dumps(bom, sort_keys=True, ensure_ascii=False).encode()
    bom["serialNumber"] = "urn:uuid:%s" % uuid.uuid5(uuid.NAMESPACE_URL,
                                                    "sbom:" + hashlib.sha256(content).hexdigest())
    return json.dumps(bom, indent=2, ensure_ascii=False) + "\n"
