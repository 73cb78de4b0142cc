/** The user's code snippets on the service. */
import { api } from "../../../../lib/api.ts";

export interface Snippet {
  id: string;
  name: string;
  language: string;
  content: string;
}

/** Longest name the form takes, as the service also enforces. */
export const SNIPPET_NAME_MAX = 64;

/** The snippets, newest first; a failure or an answer that is no list reads as none. */
export async function listSnippets(): Promise<Snippet[]> {
  try {
    const answer = await api.get<unknown>("/snippets");
    if (!Array.isArray(answer)) return [];
    return answer
      .filter((item): item is Record<string, unknown> => item !== null && typeof item === "object" && typeof item.id === "string")
      .map((item) => ({
        id: item.id as string,
        name: typeof item.name === "string" ? item.name : "",
        language: typeof item.language === "string" ? item.language : "",
        content: typeof item.content === "string" ? item.content : "",
      }));
  } catch {
    return [];
  }
}

/** Saves a snippet under its trimmed name; raises the service's error. */
export async function saveSnippet(name: string, language: string, content: string): Promise<void> {
  await api.post("/snippets", { name: name.trim(), language, content });
}

/** Deletes a snippet; true when the service confirmed. */
export async function deleteSnippet(id: string): Promise<boolean> {
  try {
    await api.del("/snippets/" + encodeURIComponent(id));
    return true;
  } catch {
    return false;
  }
}
