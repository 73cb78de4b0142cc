// Only for the layer check: Babel reads TypeScript and JSX so dependency-cruiser can follow
// every import, the type-only ones included.
module.exports = {
  babelrc: false,
  configFile: false,
  plugins: [require.resolve("./babel-keep-type-imports.cjs")],
  presets: [[require.resolve("@babel/preset-typescript"), { onlyRemoveTypeImports: true, allowDeclareFields: true }]],
};
