/**
 * The meeting point of the editor panel and the snippets dialog. The editor puts its request
 * here (the mode, the text to save, the language and how to insert a snippet) and then asks the
 * shell for the "snippets" command; the dialog reads the request and sets it back to null when
 * it closes. The editor clears it when it closes itself, since the insert action belongs to it.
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
