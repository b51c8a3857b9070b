#!/usr/bin/env bash
# Validates bills of materials against the CycloneDX 1.5 JSON schema with CycloneDX's own library
# and ajv, at the versions package-lock.json pins. npm ci installs them into the folder given as
# QUORIX_SBOM_VALIDATOR (build/sbom-validator by default) when the lock file there differs.
#
#   tests/sbom/validate.sh BOM.json...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
validator=${QUORIX_SBOM_VALIDATOR:-$here/../../build/sbom-validator}
if ! cmp -s "$here/package-lock.json" "$validator/package-lock.json"; then
  command -v npm >/dev/null || "$here/../../scripts/setup.sh" nodejs npm >&2
  mkdir -p "$validator"
  rm -rf "$validator/node_modules"
  cp "$here/package.json" "$here/package-lock.json" "$validator/"
  (cd "$validator" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi
cp "$here/validate.mjs" "$validator/"
node "$validator/validate.mjs" "$@"
