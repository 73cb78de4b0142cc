// Babel removes `import type` lines while it strips types, and the layer check would then miss
// a layer that leans on another through types alone. This plugin turns them into plain imports
// before the TypeScript preset looks at them (a plugin's Program visitor runs before a preset's),
// and the preset is told to remove only type-only imports, so they all stay.
module.exports = function keepTypeImports() {
  const asValue = (node) => {
    if (node.importKind === "type" || node.importKind === "typeof") node.importKind = "value";
    if (node.exportKind === "type") node.exportKind = "value";
    for (const specifier of node.specifiers ?? []) {
      if (specifier.importKind === "type") specifier.importKind = "value";
      if (specifier.exportKind === "type") specifier.exportKind = "value";
    }
  };
  return {
    visitor: {
      Program: {
        enter(program) {
          for (const statement of program.node.body) {
            if (statement.type === "ImportDeclaration" || (statement.type.startsWith("Export") && statement.source)) asValue(statement);
          }
        },
      },
    },
  };
};
