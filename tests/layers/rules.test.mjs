// The layer rules catch what they are meant to: a small tree of files breaks each rule once
// (and keeps a few allowed imports beside), and the check must name exactly those imports.
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");

const tree = {
  "web/lib/format.ts": `import { Button } from "../components/button.tsx";\nexport const label = String(Button);\n`,
  "web/lib/api.ts": `import { label } from "./format.ts";\nexport const api = label;\n`,
  // A helper for tests, used by a test (allowed) and by shipped code (not).
  "web/lib/fake.testing.ts": `export const fake = 1;\n`,
  "web/lib/api.test.ts": `import { fake } from "./fake.testing.ts";\nimport { api } from "./api.ts";\nexport const both = [fake, api];\n`,
  "web/lib/connection.ts": `import { fake } from "./fake.testing.ts";\nexport const online = fake;\n`,
  "web/components/button.tsx": `export function Button() { return <button />; }\n`,
  "web/components/card.tsx": `import { words } from "../app/workspace/chat/words.ts";\nexport const Card = () => <p>{words}</p>;\n`,
  "web/app/workspace/panels/alpha/index.ts": `import { Beta } from "../beta/view.tsx";\nimport { Alpha } from "./view.tsx";\nexport const panel = [Alpha, Beta];\n`,
  "web/app/workspace/panels/alpha/view.tsx": `export const Alpha = () => <div />;\n`,
  "web/app/workspace/panels/beta/view.tsx": `import { Button } from "../../../../../components/button.tsx";\nexport const Beta = () => <Button />;\n`,
  "web/app/workspace/chat/words.ts": `export const words = "hi";\nimport { View } from "../render/view.tsx";\nexport const view = View;\n`,
  // The way back is a type-only import: it binds the two folders all the same.
  "web/app/workspace/render/view.tsx": `import type { Words } from "../chat/types.ts";\nexport const View = (props: { w: Words }) => <span>{props.w}</span>;\n`,
  "web/app/workspace/chat/types.ts": `export type Words = string;\n`,
  "protocol/index.ts": `import { api } from "../web/lib/api.ts";\nexport const wire = api;\n`,
  "service/src/util.ts": `export const id = 1;\n`,
  "service/src/store/tasks.ts": `import type { Engine } from "../engine/engine.ts";\nimport { id } from "../util.ts";\nexport type E = Engine;\nexport const get = id;\n`,
  "service/src/engine/engine.ts": `import { get } from "../store/tasks.ts";\nimport { area } from "../areas/tasks.ts";\nexport class Engine { v = [get, area]; }\n`,
  "service/src/areas/tasks.ts": `export const area = 2;\n`,
};

let dir;
let violations;

before(async () => {
  dir = mkdtempSync(path.join(tmpdir(), "quorix-layers-"));
  for (const [name, text] of Object.entries(tree)) {
    mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    writeFileSync(path.join(dir, name), text);
  }
  const depcruise = path.join(root, "node_modules/.bin/depcruise");
  const config = path.join(here, "dependency-cruiser.cjs");
  const output = await new Promise((resolve) => {
    // The check exits non-zero on broken rules, which is what this tree is for.
    execFile(depcruise, ["--config", config, "--output-type", "json", ...Object.keys(tree)], { cwd: dir, maxBuffer: 64 << 20 }, (_error, stdout) => resolve(stdout));
  });
  // A circle is named by the pair of modules (or folders) it joins, whichever edge reports it.
  violations = JSON.parse(output).summary.violations.map((v) =>
    v.rule.name.endsWith("-cycle") ? `${v.rule.name}: ${[v.from, v.to].sort().join(" <-> ")}` : `${v.rule.name}: ${v.from} -> ${v.to}`,
  );
});

after(() => rmSync(dir, { recursive: true, force: true }));

test("each rule names the import that breaks it, and only those", () => {
  assert.deepEqual([...new Set(violations)].sort(), [
    "components-import-no-pages: web/components/card.tsx -> web/app/workspace/chat/words.ts",
    "lib-imports-no-ui: web/lib/format.ts -> web/components/button.tsx",
    "panels-not-each-other: web/app/workspace/panels/alpha/index.ts -> web/app/workspace/panels/beta/view.tsx",
    "service-and-protocol-not-web: protocol/index.ts -> web/lib/api.ts",
    "service-areas-are-the-top: service/src/engine/engine.ts -> service/src/areas/tasks.ts",
    "service-engine-below-areas: service/src/engine/engine.ts -> service/src/areas/tasks.ts",
    "service-no-cycle: service/src/engine/engine.ts <-> service/src/store/tasks.ts",
    "service-store-is-the-bottom: service/src/store/tasks.ts -> service/src/engine/engine.ts",
    "shipped-code-imports-no-test-helper: web/lib/connection.ts -> web/lib/fake.testing.ts",
    "workspace-folders-no-cycle: web/app/workspace/chat <-> web/app/workspace/render",
  ]);
});
