/**
 * The meeting point of the editor panel and the snippets dialog. The editor puts its request
 * here (the mode, the text to save, the language and how to insert a snippet: a command's text
 * argument cannot carry a function) and then runs the shell's "snippets" command, which shows the
 * dialog. Closing the dialog clears the request; so does closing the editor, since the insert
 * action belongs to it.
 */
import { signal } from "@preact/signals";

export interface SnippetsRequest {
  mode: "save" | "list";
  /** The text to save; empty in "list" mode. */
  text: string;
  /** The open file's extension, at most 16 characters. */
  language: string;
  /** Puts a snippet's content in place of the editor's selection. */
  insert: (text: string) => void;
}

export const snippetsRequest = signal<SnippetsRequest | null>(null);
/** Set by the "snippets" command: the dialog shows while this is on and a request is present. */
export const snippetsShown = signal(false);

/** Closes the dialog and forgets the request. */
export function clearSnippets(): void {
  snippetsShown.value = false;
  snippetsRequest.value = null;
}
