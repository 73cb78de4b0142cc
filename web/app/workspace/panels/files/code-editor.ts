/**
 * The code editor widget, in its own chunk: the panel loads it the first time it shows a file.
 * It wraps one CodeMirror view and keeps one document per open tab, so switching tabs keeps each
 * tab's text, selection and undo history, and undo never reaches from one file into another.
 */
import { basicSetup } from "codemirror";
import { EditorView } from "@codemirror/view";
import { Compartment, EditorSelection, EditorState, type Extension } from "@codemirror/state";
import { indentUnit } from "@codemirror/language";
import { completeAnyWord, completionStatus } from "@codemirror/autocomplete";
import { searchPanelOpen } from "@codemirror/search";
import { editorLook } from "./code-editor-theme.ts";
import { loadLanguage } from "./editor-languages.ts";
import { editorLanguage } from "./file-kinds.ts";

export interface CodeEditorOptions {
  parent: HTMLElement;
  dark: boolean;
  /** Called after every change of the shown tab's text. */
  onChange(tabId: string): void;
}

export interface Selection {
  from: number;
  to: number;
  text: string;
}

/** What the editor shows for one tab. */
export interface TabDocument {
  id: string;
  path: string;
  /** The text the document starts from; a new `version` starts it again (a reload). */
  text: string;
  version: number;
  /** The file's own indentation, or null for the language's default. */
  indent: string | null;
}

interface Kept {
  state: EditorState;
  version: number;
}

/** The indentation a file without a sign of its own gets: Python's is four spaces. */
function indentFor(doc: TabDocument): string {
  if (doc.indent) return doc.indent;
  return editorLanguage(doc.path) === "python" ? "    " : "  ";
}

export class CodeEditor {
  readonly view: EditorView;
  private readonly look = new Compartment();
  private readonly language = new Compartment();
  private dark: boolean;
  /** Every tab's document; the shown one's is in the view and is written back here on a switch. */
  private readonly kept = new Map<string, Kept>();
  private shown: string | null = null;
  private destroyed = false;

  constructor(private readonly options: CodeEditorOptions) {
    this.dark = options.dark;
    this.view = new EditorView({ parent: options.parent, state: EditorState.create({ doc: "" }) });
  }

  private freshState(doc: TabDocument): EditorState {
    const indent = indentFor(doc);
    const extensions: Extension[] = [
      basicSetup,
      // Words of the file itself are offered where the language has no completion of its own.
      EditorState.languageData.of(() => [{ autocomplete: completeAnyWord }]),
      indentUnit.of(indent),
      EditorState.tabSize.of(indent === "\t" ? 4 : indent.length),
      this.look.of(editorLook(this.dark)),
      this.language.of([]),
      EditorView.updateListener.of((update) => {
        if (update.docChanged && this.shown === doc.id) this.options.onChange(doc.id);
      }),
    ];
    return EditorState.create({ doc: doc.text, extensions });
  }

  /**
   * Shows a tab: its kept document, or a new one from its text the first time (or after a
   * reload). Highlighting follows once the language has loaded and the plain text has been
   * painted: parsing a large file first would hold back its first frame.
   */
  show(doc: TabDocument): void {
    if (this.shown !== null && this.shown !== doc.id) {
      const current = this.kept.get(this.shown);
      if (current) current.state = this.view.state;
    }
    let kept = this.kept.get(doc.id);
    const fresh = !kept || kept.version !== doc.version;
    if (fresh) {
      kept = { state: this.freshState(doc), version: doc.version };
      this.kept.set(doc.id, kept);
    }
    if (this.shown === doc.id && !fresh) return;
    this.shown = doc.id;
    this.view.setState(kept!.state);
    // The theme may have changed while the tab was hidden.
    this.view.dispatch({ effects: this.look.reconfigure(editorLook(this.dark)) });
    if (!fresh) return;
    const painted = new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    void Promise.all([loadLanguage(editorLanguage(doc.path)), painted]).then(([extension]) => {
      const entry = this.kept.get(doc.id);
      if (this.destroyed || !entry || entry !== kept) return;
      if (this.shown === doc.id) this.view.dispatch({ effects: this.language.reconfigure(extension) });
      else entry.state = entry.state.update({ effects: this.language.reconfigure(extension) }).state;
    });
  }

  /** The tab's text now, or null when the editor never showed it. */
  textOf(tabId: string): string | null {
    if (tabId === this.shown) return this.view.state.doc.toString();
    return this.kept.get(tabId)?.state.doc.toString() ?? null;
  }

  /** The length of the tab's text, read from the document without serialising it. */
  lengthOf(tabId: string): number | null {
    if (tabId === this.shown) return this.view.state.doc.length;
    return this.kept.get(tabId)?.state.doc.length ?? null;
  }

  dropTab(tabId: string): void {
    this.kept.delete(tabId);
    if (this.shown === tabId) {
      this.shown = null;
      this.view.setState(EditorState.create({ doc: "" }));
    }
  }

  /** Brings a line (from 1) into view with the caret at its start. */
  revealLine(line: number): void {
    const doc = this.view.state.doc;
    const at = doc.line(Math.min(Math.max(1, line), doc.lines));
    this.view.dispatch({ selection: EditorSelection.cursor(at.from), effects: EditorView.scrollIntoView(at.from, { y: "center" }) });
    this.view.focus();
  }

  setDark(dark: boolean): void {
    if (dark === this.dark) return;
    this.dark = dark;
    this.view.dispatch({ effects: this.look.reconfigure(editorLook(dark)) });
  }

  /** The main selection. */
  selection(): Selection {
    const { from, to } = this.view.state.selection.main;
    return { from, to, text: this.view.state.sliceDoc(from, to) };
  }

  /** Where the main selection starts on the screen, or null when that is not drawn. */
  selectionStartCoords(): { left: number; top: number } | null {
    const coords = this.view.coordsAtPos(this.view.state.selection.main.from);
    return coords ? { left: coords.left, top: coords.top } : null;
  }

  /** Replaces a range as one change (one undo step), selects the new text and scrolls to it. */
  replaceRange(from: number, to: number, text: string): void {
    const length = this.view.state.doc.length;
    const start = Math.min(from, length);
    const end = Math.min(Math.max(to, start), length);
    this.view.dispatch({
      changes: { from: start, to: end, insert: text },
      selection: EditorSelection.range(start, start + text.length),
      scrollIntoView: true,
      userEvent: "input.replace",
    });
  }

  /** Puts text in place of the main selection and the caret after it. */
  insertAtCursor(text: string): void {
    const { from, to } = this.view.state.selection.main;
    this.view.dispatch({
      changes: { from, to, insert: text },
      selection: EditorSelection.cursor(from + text.length),
      scrollIntoView: true,
      userEvent: "input.paste",
    });
    this.view.focus();
  }

  /** Whether the editor shows something Escape should close first: the completion list or the search bar. */
  ownsEscape(): boolean {
    return completionStatus(this.view.state) !== null || searchPanelOpen(this.view.state);
  }

  focus(): void {
    this.view.focus();
  }

  destroy(): void {
    this.destroyed = true;
    this.view.destroy();
  }
}
