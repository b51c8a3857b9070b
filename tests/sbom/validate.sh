#!/usr/bin/env bash
# Validates bills of materials against the CycloneDX 1.5 JSON schema with CycloneDX's own library
# and ajv, at the versions package-lock.json pins. npm ci installs them into the folder given as
# QUORIX_SBOM_VALIDATOR (build/sbom-validator by default) when the lock file there differs.
#
#   tests/sbom/validate.sh BOM.json...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
validator=${QUORIX_SBOM_VALIDATOR:-$here/../../build/sbom-validator}

not_installed() {
  echo "The CycloneDX validator could not be installed into $validator: $1" >&2
  exit 2
}

# The lock file goes in once npm has installed what it pins, so a failed install is tried again.
if ! cmp -s "$here/package-lock.json" "$validator/installed.lock"; then
  command -v npm >/dev/null || "$here/../../scripts/setup.sh" nodejs npm >&2 \
    || not_installed "Node.js and npm are missing and apt could not install them."
  rm -rf "$validator"
  mkdir -p "$validator"
  cp "$here/package.json" "$here/package-lock.json" "$validator/"
  (cd "$validator" && npm ci --no-audit --no-fund --loglevel=error) >&2 \
    || not_installed "npm ci failed (see above); it needs the npm registry."
  cp "$here/package-lock.json" "$validator/installed.lock"
fi
cp "$here/validate.mjs" "$validator/"
node "$validator/validate.mjs" "$@"
