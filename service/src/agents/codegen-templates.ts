import { slugify } from "../util.ts";

/**
 * The scripted code generator: one application template per target language (and a web variant
 * for a few well-known frameworks). The user's words only ever land inside string literals and
 * comments, cleaned to characters that need no escaping in any of the languages.
 */

export const CODEGEN_LANGUAGES = ["python", "javascript", "typescript", "go", "rust", "java", "csharp", "php"] as const;
export type CodegenLanguage = (typeof CODEGEN_LANGUAGES)[number];

export interface GeneratedApp {
  files: { path: string; content: string }[];
  structure: string[];
  instructions: string[];
  app: { name: string; description: string };
}

export interface AppOutline {
  name: string;
  slug: string;
  description: string;
  framework: string;
}

/** Text safe inside a double-quoted literal or a line comment of every target language. */
export function literalSafe(text: string, max = 200): string {
  return text.replace(/[\u0000-\u001f\u007f\u2028\u2029]/g, " ").replace(/[\\"'`$]/g, "").replace(/\s+/g, " ").trim().slice(0, max);
}

/** CamelCase class name from a slug ("todo-api" → "TodoApi"); "App" when nothing usable is left. */
function className(slug: string): string {
  const name = slug.split("-").filter(Boolean).map((part) => part[0]!.toUpperCase() + part.slice(1)).join("");
  return /^[A-Za-z]/.test(name) ? name : `App${name}`;
}

type Template = (outline: AppOutline) => { files: Record<string, string>; instructions: string[] };

const python: Template = ({ name, slug, description, framework }) => {
  const fw = framework.toLowerCase();
  const web = fw === "fastapi" || fw === "flask";
  const module = slug.replace(/-/g, "_");
  const main = fw === "fastapi"
    ? `from fastapi import FastAPI\n\nAPP_NAME = "${name}"\nDESCRIPTION = "${description}"\n\napp = FastAPI(title=APP_NAME)\n\n\ndef describe() -> str:\n    return f"{APP_NAME}: {DESCRIPTION}"\n\n\n@app.get("/")\ndef index() -> dict:\n    return {"app": APP_NAME, "about": DESCRIPTION}\n\n\n@app.get("/health")\ndef health() -> dict:\n    return {"ok": True}\n`
    : fw === "flask"
      ? `from flask import Flask, jsonify\n\nAPP_NAME = "${name}"\nDESCRIPTION = "${description}"\n\napp = Flask(__name__)\n\n\ndef describe() -> str:\n    return f"{APP_NAME}: {DESCRIPTION}"\n\n\n@app.get("/")\ndef index():\n    return jsonify(app=APP_NAME, about=DESCRIPTION)\n\n\n@app.get("/health")\ndef health():\n    return jsonify(ok=True)\n\n\nif __name__ == "__main__":\n    app.run(port=8000)\n`
      : `"""${name}: ${description}"""\n\nAPP_NAME = "${name}"\nDESCRIPTION = "${description}"\n\n\ndef describe() -> str:\n    return f"{APP_NAME}: {DESCRIPTION}"\n\n\ndef main() -> None:\n    print(describe())\n\n\nif __name__ == "__main__":\n    main()\n`;
  const requirements = fw === "fastapi" ? "fastapi>=0.110\nuvicorn>=0.29\n" : fw === "flask" ? "flask>=3.0\n" : "";
  return {
    files: {
      [`${module}/__init__.py`]: "",
      [`${module}/main.py`]: main,
      "tests/test_main.py": `from ${module}.main import APP_NAME, describe\n\n\ndef test_describe_names_the_app():\n    assert describe().startswith(APP_NAME)\n`,
      "requirements.txt": `${requirements}pytest>=8.0\n`,
    },
    instructions: [
      "python3 -m venv .venv && . .venv/bin/activate",
      "pip install -r requirements.txt",
      fw === "fastapi" ? `uvicorn ${module}.main:app --reload` : web ? `python -m ${module}.main` : `python -m ${module}.main`,
      "pytest",
    ],
  };
};

const javascript: Template = ({ name, slug, description, framework }) => {
  const express = framework.toLowerCase() === "express";
  const main = express
    ? `import express from "express";\n\nexport const APP_NAME = "${name}";\nexport const DESCRIPTION = "${description}";\n\nexport function describe() {\n  return \`\${APP_NAME}: \${DESCRIPTION}\`;\n}\n\nexport const app = express();\napp.get("/", (_req, res) => res.json({ app: APP_NAME, about: DESCRIPTION }));\napp.get("/health", (_req, res) => res.json({ ok: true }));\n\nif (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {\n  app.listen(3000, () => console.log(describe()));\n}\n`
    : `export const APP_NAME = "${name}";\nexport const DESCRIPTION = "${description}";\n\nexport function describe() {\n  return \`\${APP_NAME}: \${DESCRIPTION}\`;\n}\n\nif (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {\n  console.log(describe());\n}\n`;
  const pkg = { name: slug, version: "0.1.0", type: "module", scripts: { start: "node src/index.js", test: "node --test" }, dependencies: express ? { express: "^4.19.0" } : {} };
  return {
    files: {
      "src/index.js": main,
      "test/index.test.js": `import assert from "node:assert/strict";\nimport { test } from "node:test";\nimport { APP_NAME, describe } from "../src/index.js";\n\ntest("describe names the app", () => {\n  assert.ok(describe().startsWith(APP_NAME));\n});\n`,
      "package.json": `${JSON.stringify(pkg, null, 2)}\n`,
    },
    instructions: ["npm install", "npm start", "npm test"],
  };
};

const typescript: Template = ({ name, slug, description, framework }) => {
  const express = framework.toLowerCase() === "express";
  const body = `export const APP_NAME = "${name}";\nexport const DESCRIPTION = "${description}";\n\nexport function describe(): string {\n  return \`\${APP_NAME}: \${DESCRIPTION}\`;\n}\n`;
  const main = express
    ? `import express from "express";\n\n${body}\nexport const app = express();\napp.get("/", (_req, res) => res.json({ app: APP_NAME, about: DESCRIPTION }));\napp.get("/health", (_req, res) => res.json({ ok: true }));\n`
    : body;
  const pkg = {
    name: slug, version: "0.1.0", type: "module",
    scripts: { build: "tsc", start: express ? "node dist/server.js" : "node dist/index.js", test: "npm run build && node --test dist/" },
    dependencies: express ? { express: "^4.19.0" } : {},
    devDependencies: { typescript: "^5.4.0", "@types/node": "^20.0.0", ...(express ? { "@types/express": "^4.17.0" } : {}) },
  };
  const files: Record<string, string> = {
    "src/index.ts": main,
    "src/index.test.ts": `import assert from "node:assert/strict";\nimport { test } from "node:test";\nimport { APP_NAME, describe } from "./index.js";\n\ntest("describe names the app", () => {\n  assert.ok(describe().startsWith(APP_NAME));\n});\n`,
    "package.json": `${JSON.stringify(pkg, null, 2)}\n`,
    "tsconfig.json": `${JSON.stringify({ compilerOptions: { target: "es2022", module: "nodenext", moduleResolution: "nodenext", outDir: "dist", rootDir: "src", strict: true } }, null, 2)}\n`,
  };
  if (express) files["src/server.ts"] = `import { app, describe } from "./index.js";\n\napp.listen(3000, () => console.log(describe()));\n`;
  else files["src/main.ts"] = `import { describe } from "./index.js";\n\nconsole.log(describe());\n`;
  if (!express) pkg.scripts.start = "node dist/main.js";
  files["package.json"] = `${JSON.stringify(pkg, null, 2)}\n`;
  return { files, instructions: ["npm install", "npm run build", "npm start", "npm test"] };
};

const go: Template = ({ name, slug, description }) => ({
  files: {
    "go.mod": `module example.com/${slug}\n\ngo 1.21\n`,
    "main.go": `package main\n\nimport "fmt"\n\nconst AppName = "${name}"\nconst Description = "${description}"\n\n// Describe names the application and what it is for.\nfunc Describe() string {\n\treturn AppName + ": " + Description\n}\n\nfunc main() {\n\tfmt.Println(Describe())\n}\n`,
    "main_test.go": `package main\n\nimport (\n\t"strings"\n\t"testing"\n)\n\nfunc TestDescribeNamesTheApp(t *testing.T) {\n\tif !strings.HasPrefix(Describe(), AppName) {\n\t\tt.Fatalf("unexpected: %s", Describe())\n\t}\n}\n`,
  },
  instructions: ["go run .", "go test ./...", `go build -o ${slug} .`],
});

const rust: Template = ({ name, slug, description }) => ({
  files: {
    "Cargo.toml": `[package]\nname = "${slug.replace(/^[^a-z]+/, "") || "app"}"\nversion = "0.1.0"\nedition = "2021"\n`,
    "src/main.rs": `pub const APP_NAME: &str = "${name}";\npub const DESCRIPTION: &str = "${description}";\n\n/// Names the application and what it is for.\npub fn describe() -> String {\n    format!("{}: {}", APP_NAME, DESCRIPTION)\n}\n\nfn main() {\n    println!("{}", describe());\n}\n\n#[cfg(test)]\nmod tests {\n    use super::*;\n\n    #[test]\n    fn describe_names_the_app() {\n        assert!(describe().starts_with(APP_NAME));\n    }\n}\n`,
  },
  instructions: ["cargo run", "cargo test", "cargo build --release"],
});

const java: Template = ({ name, slug, description }) => {
  const cls = className(slug);
  return {
    files: {
      [`src/main/java/app/${cls}.java`]: `package app;\n\npublic final class ${cls} {\n    public static final String APP_NAME = "${name}";\n    public static final String DESCRIPTION = "${description}";\n\n    public static String describe() {\n        return APP_NAME + ": " + DESCRIPTION;\n    }\n\n    public static void main(String[] args) {\n        System.out.println(describe());\n    }\n}\n`,
      [`src/test/java/app/${cls}Test.java`]: `package app;\n\nimport static org.junit.jupiter.api.Assertions.assertTrue;\n\nimport org.junit.jupiter.api.Test;\n\nclass ${cls}Test {\n    @Test\n    void describeNamesTheApp() {\n        assertTrue(${cls}.describe().startsWith(${cls}.APP_NAME));\n    }\n}\n`,
      "pom.xml": `<?xml version="1.0" encoding="UTF-8"?>\n<project xmlns="http://maven.apache.org/POM/4.0.0">\n  <modelVersion>4.0.0</modelVersion>\n  <groupId>app</groupId>\n  <artifactId>${slug}</artifactId>\n  <version>0.1.0</version>\n  <properties>\n    <maven.compiler.release>17</maven.compiler.release>\n  </properties>\n  <dependencies>\n    <dependency>\n      <groupId>org.junit.jupiter</groupId>\n      <artifactId>junit-jupiter</artifactId>\n      <version>5.10.2</version>\n      <scope>test</scope>\n    </dependency>\n  </dependencies>\n</project>\n`,
    },
    instructions: ["mvn -q package", `java -cp target/classes app.${cls}`, "mvn -q test"],
  };
};

const csharp: Template = ({ name, slug, description }) => {
  const cls = className(slug);
  return {
    files: {
      [`${cls}.csproj`]: `<Project Sdk="Microsoft.NET.Sdk">\n  <PropertyGroup>\n    <OutputType>Exe</OutputType>\n    <TargetFramework>net8.0</TargetFramework>\n    <Nullable>enable</Nullable>\n  </PropertyGroup>\n</Project>\n`,
      "Program.cs": `namespace ${cls};\n\npublic static class App\n{\n    public const string Name = "${name}";\n    public const string Description = "${description}";\n\n    public static string Describe() => Name + ": " + Description;\n\n    public static void Main() => System.Console.WriteLine(Describe());\n}\n`,
    },
    instructions: ["dotnet build", "dotnet run"],
  };
};

const php: Template = ({ name, description }) => ({
  files: {
    "src/App.php": `<?php\n\ndeclare(strict_types=1);\n\nnamespace App;\n\nfinal class App\n{\n    public const NAME = "${name}";\n    public const DESCRIPTION = "${description}";\n\n    public static function describe(): string\n    {\n        return self::NAME . ": " . self::DESCRIPTION;\n    }\n}\n`,
    "public/index.php": `<?php\n\ndeclare(strict_types=1);\n\nrequire __DIR__ . "/../src/App.php";\n\nheader("Content-Type: text/plain; charset=utf-8");\necho App\\App::describe(), "\\n";\n`,
    "composer.json": `${JSON.stringify({ name: "app/app", type: "project", autoload: { "psr-4": { "App\\": "src/" } }, require: { php: ">=8.1" } }, null, 2)}\n`,
  },
  instructions: ["composer install", "php -S 127.0.0.1:8000 -t public"],
});

const TEMPLATES: Record<CodegenLanguage, Template> = { python, javascript, typescript, go, rust, java, csharp, php };

/** The folders and files of a file list, folders first at each place ("src/", "src/main.py"). */
export function structureOf(paths: string[]): string[] {
  const entries = new Set<string>();
  for (const file of paths) {
    const parts = file.split("/");
    for (let i = 1; i < parts.length; i++) entries.add(`${parts.slice(0, i).join("/")}/`);
    entries.add(file);
  }
  return [...entries].sort();
}

export function generateApp(input: { task: string; language: CodegenLanguage; framework: string; name: string }): GeneratedApp {
  const description = literalSafe(input.task) || "Generated application";
  const name = literalSafe(input.name, 80) || literalSafe(input.task.split(/\s+/).slice(0, 4).join(" "), 80) || "App";
  const outline: AppOutline = { name, slug: slugify(name, "app"), description, framework: literalSafe(input.framework, 40) };
  const made = TEMPLATES[input.language](outline);
  const readme = `# ${name}\n\n${description}\n\n- Language: ${input.language}${outline.framework ? `\n- Framework: ${outline.framework}` : ""}\n\n## Build and run\n\n${made.instructions.map((step, i) => `${i + 1}. \`${step}\``).join("\n")}\n`;
  const files = [{ path: "README.md", content: readme }, ...Object.entries(made.files).map(([path, content]) => ({ path, content })), { path: ".gitignore", content: GITIGNORE[input.language] }];
  return { files, structure: structureOf(files.map((file) => file.path)), instructions: made.instructions, app: { name, description } };
}

const GITIGNORE: Record<CodegenLanguage, string> = {
  python: ".venv/\n__pycache__/\n*.pyc\n", javascript: "node_modules/\n", typescript: "node_modules/\ndist/\n", go: "/bin/\n",
  rust: "/target/\n", java: "/target/\n", csharp: "bin/\nobj/\n", php: "/vendor/\n",
};
