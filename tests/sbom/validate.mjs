// Validates bills of materials against the CycloneDX 1.5 JSON schema, with the schemas and the
// validator of CycloneDX's own library; prints what is wrong and fails if anything is.
//   node validate.mjs BOM.json...
import { readFile } from 'node:fs/promises';
import { Validation } from '@cyclonedx/cyclonedx-library';

const validator = new Validation.JsonStrictValidator('1.5');
let failed = false;
for (const path of process.argv.slice(2)) {
  const errors = await validator.validate(await readFile(path, 'utf8'));
  if (errors === null) {
    console.log(`valid CycloneDX 1.5: ${path}`);
  } else {
    console.log(`INVALID: ${path}\n${JSON.stringify(errors, null, 2)}`);
    failed = true;
  }
}
process.exit(failed ? 1 : 0);
