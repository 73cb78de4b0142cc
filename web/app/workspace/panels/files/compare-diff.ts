/**
 * The side-by-side comparison of a file on disk with the editor's unsaved text, in its own chunk:
 * the code editor's diff view, loaded only when a save met a file changed on disk.
 */
import { MergeView } from "@codemirror/merge";
import { EditorState } from "@codemirror/state";
import { EditorView, lineNumbers } from "@codemirror/view";
import { editorLook } from "./code-editor-theme.ts";

/** Draws the two texts into `parent`; returns what removes them. */
export function mountComparison(parent: HTMLElement, disk: string, mine: string, dark: boolean): () => void {
  const readOnly = [lineNumbers(), EditorState.readOnly.of(true), EditorView.editable.of(false), editorLook(dark)];
  const view = new MergeView({
    a: { doc: disk, extensions: readOnly },
    b: { doc: mine, extensions: readOnly },
    parent,
    collapseUnchanged: { margin: 3, minSize: 6 },
  });
  return () => view.destroy();
}
