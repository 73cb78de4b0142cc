// The layer rules of ARCHITECTURE.md, checked by tests/layers/check.sh (the first step of `make test`).
// A rule here and its line in ARCHITECTURE.md change together.

const path = require("node:path");

const WORKSPACE = "^web/app/workspace/";

module.exports = {
  forbidden: [
    {
      name: "lib-imports-no-ui",
      comment: "web/lib is how pages reach the service, the bridge, the agent and storage; it knows no screen.",
      severity: "error",
      from: { path: "^web/lib/" },
      to: { path: "^web/(components|app)/" },
    },
    {
      name: "components-import-no-pages",
      comment: "Shared components serve every page, so none of them may lean on one page's code.",
      severity: "error",
      from: { path: "^web/components/" },
      to: { path: "^web/app/" },
    },
    {
      name: "panels-not-each-other",
      comment: "Each panel stands alone and is loaded on its own; what two panels share lives outside panels/.",
      severity: "error",
      from: { path: `${WORKSPACE}panels/([^/]+)/` },
      to: { path: `${WORKSPACE}panels/`, pathNot: `${WORKSPACE}panels/$1/` },
    },
    {
      name: "shipped-code-imports-no-test-helper",
      comment: "Test helpers are named *.testing.ts and only tests import them (or the test libraries).",
      severity: "error",
      from: { path: "^(web|service/src|protocol)/", pathNot: "\\.(test|testing)\\.tsx?$" },
      to: { path: "\\.testing\\.tsx?$|(^|/)node_modules/(vitest|@testing-library/[^/]+)/" },
    },
    {
      name: "service-and-protocol-not-web",
      comment: "The service and the wire types stand on their own; the interface builds on them, never the reverse.",
      severity: "error",
      from: { path: "^(service|protocol)/" },
      to: { path: "^web/" },
    },
    {
      name: "workspace-folders-no-cycle",
      comment: "The workspace's folders form layers: a folder that imports another is never imported back by it.",
      // A warning while the workspace's last circles are being taken apart; an error after.
      severity: "warn",
      scope: "folder",
      from: { path: WORKSPACE },
      to: { circular: true },
    },
    {
      name: "service-no-cycle",
      comment: "No import circle in the service: each module can be read knowing only what it imports.",
      severity: "error",
      from: { path: "^service/src/" },
      to: { circular: true },
    },
    {
      name: "service-store-is-the-bottom",
      comment: "The store holds the SQL and knows nothing of the engine, routes, sockets or the context above it.",
      severity: "error",
      from: { path: "^service/src/store/" },
      to: { path: "^service/src/(areas|engine|http|ws|terminal|folders|projectmap|commerce|agents)/|^service/src/(app|context|main)\\.ts$" },
    },
    {
      name: "service-engine-below-areas",
      comment: "The engine runs tasks on the store; the HTTP areas drive it, never the other way round.",
      severity: "error",
      from: { path: "^service/src/engine/" },
      to: { path: "^service/src/(areas|http|ws)/|^service/src/(app|context|main)\\.ts$" },
    },
    {
      name: "service-areas-are-the-top",
      comment: "Only the service's start-up lists the areas; nothing else in the service imports one.",
      severity: "error",
      from: { path: "^service/src/", pathNot: "^service/src/(areas/|app\\.ts$|main\\.ts$)" },
      to: { path: "^service/src/areas/" },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    exclude: { path: "(^|/)node_modules/|^web/out/" },
    // Babel reads TypeScript and JSX for the check (the TypeScript compiler the project builds
    // with has no programming interface); type-only imports count like any other.
    babelConfig: { fileName: path.join(__dirname, "babel.config.cjs") },
    enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js", ".mjs", ".cjs", ".json"] },
  },
};
