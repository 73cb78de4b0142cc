/**
 * What the new-project dialog sends, and the project record it hands back. A preset wins over a
 * folder; a folder that is an absolute path on this computer (desktop) makes a local project the
 * agents work in directly; anything else is a project on the service.
 */
import type { Preset, ProjectCreateAnswer } from "@quorix/protocol";
import { api } from "../../../lib/api.ts";
import { isAbsolutePath } from "../../../lib/agent.ts";
import type { Locale } from "../../../lib/i18n/index.ts";
import type { ProjectItem } from "./projects-store.ts";

export interface NewProjectInput {
  name: string;
  folder: string;
  preset: Preset | null;
  desktop: boolean;
  locale: Locale;
}

/** A preset project's name: the typed one, else the preset's own in the interface language, else its slug. */
export function presetProjectName(typed: string, preset: Preset, locale: Locale): string {
  const trimmed = typed.trim();
  if (trimmed !== "") return trimmed;
  const own = locale === "ru" ? preset.name_ru : preset.name_en;
  return own || preset.slug;
}

/** The request the dialog sends: its path and body. */
export function projectRequest(input: NewProjectInput): { path: string; body: Record<string, unknown> } {
  if (input.preset) {
    return {
      path: "/projects/from-preset",
      body: { preset_slug: input.preset.slug, name: presetProjectName(input.name, input.preset, input.locale) },
    };
  }
  if (input.desktop && isAbsolutePath(input.folder)) {
    return { path: "/projects", body: { name: input.name, folder_path: input.folder, local: true } };
  }
  return { path: "/projects", body: { name: input.name, folder_path: input.folder } };
}

export async function createProject(input: NewProjectInput, now: () => Date = () => new Date()): Promise<ProjectItem> {
  const request = projectRequest(input);
  const answer = await api.post<ProjectCreateAnswer>(request.path, request.body);
  return {
    id: answer.project_id,
    name: answer.name,
    project_dir: answer.project_dir,
    folder_path: input.preset ? "" : input.folder,
    created_at: now().toISOString(),
  };
}

/** The folder name a browser's hidden directory input yields: the first segment of the first file's path. */
export function folderFromFileList(files: ArrayLike<File & { webkitRelativePath?: string }>): string {
  const first = files[0];
  if (!first) return "";
  const relative = first.webkitRelativePath ?? "";
  return relative !== "" ? (relative.split("/")[0] ?? "") : first.name;
}
