/**
 * The code generator's request and answer. The answer comes from a model, so every list and text
 * in it is checked before the dialog draws it: a missing or malformed part counts as empty.
 */
import { api } from "../../../../lib/api.ts";

/** Target languages, in the order the form offers them. */
export const CODEGEN_LANGUAGES = ["python", "javascript", "typescript", "go", "rust", "java", "csharp", "php"] as const;
export type CodegenLanguage = (typeof CODEGEN_LANGUAGES)[number];

/** The form's fields, sent as they are (the task untrimmed). */
export interface CodegenRequest {
  task: string;
  language: CodegenLanguage;
  framework: string;
  name: string;
  save: boolean;
}

export const EMPTY_REQUEST: CodegenRequest = { task: "", language: "python", framework: "", name: "", save: true };

export interface GeneratedFile {
  path: string;
  content: string;
}

/** The answer of POST `/agents/code_generator`, with every part present. */
export interface CodegenResult {
  saved: boolean;
  projectDir: string;
  files: GeneratedFile[];
  structure: string[];
  instructions: string[];
  /** The app's name and description; null when the answer had neither. */
  app: { name: string; description: string } | null;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : []);

/** Reads an answer of any shape into a result the dialog can draw. */
export function readCodegenResult(answer: unknown): CodegenResult {
  const body = answer !== null && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  const files = (Array.isArray(body.files) ? body.files : [])
    .filter((file): file is Record<string, unknown> => file !== null && typeof file === "object")
    .map((file) => ({ path: text(file.path), content: text(file.content) }))
    .filter((file) => file.path !== "");
  const rawApp = body.app !== null && typeof body.app === "object" ? (body.app as Record<string, unknown>) : null;
  const app = rawApp && ("name" in rawApp || "description" in rawApp) ? { name: text(rawApp.name), description: text(rawApp.description) } : null;
  return {
    saved: body.saved === true,
    projectDir: text(body.project_dir),
    files,
    structure: texts(body.structure),
    instructions: texts(body.instructions),
    app,
  };
}

/** The file the editor opens after a save: the first one with content, or null when all are empty. */
export function firstFileWithContent(files: readonly GeneratedFile[]): GeneratedFile | null {
  return files.find((file) => file.content !== "") ?? null;
}

/** Asks the service's code generator for an application. */
export async function generateApp(request: CodegenRequest): Promise<CodegenResult> {
  return readCodegenResult(await api.post<unknown>("/agents/code_generator", request));
}
