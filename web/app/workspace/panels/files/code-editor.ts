/**
 * The code editor widget, in its own chunk: the panel loads it the first time it shows a file.
 * It wraps one CodeMirror view; each opened file gets a fresh state, so undo never reaches back
 * into the previous file.
 */
import { basicSetup } from "codemirror";
import { EditorView } from "@codemirror/view";
import { Compartment, EditorSelection, EditorState } from "@codemirror/state";
import { completeAnyWord, completionStatus } from "@codemirror/autocomplete";
import { searchPanelOpen } from "@codemirror/search";
import { editorLook } from "./code-editor-theme.ts";
import { loadLanguage } from "./editor-languages.ts";
import { editorLanguage } from "./file-kinds.ts";

export interface CodeEditorOptions {
  parent: HTMLElement;
  dark: boolean;
  /** Called after every change of the text; `read` gives the whole text when it is needed. */
  onChange(read: () => string): void;
}

export interface Selection {
  from: number;
  to: number;
  text: string;
}

export class CodeEditor {
  readonly view: EditorView;
  private readonly look = new Compartment();
  private readonly language = new Compartment();
  private dark: boolean;
  private serial = 0;

  constructor(private readonly options: CodeEditorOptions) {
    this.dark = options.dark;
    this.view = new EditorView({ parent: options.parent, state: this.freshState("") });
  }

  private freshState(text: string): EditorState {
    return EditorState.create({
      doc: text,
      extensions: [
        basicSetup,
        // Words of the file itself are offered where the language has no completion of its own.
        EditorState.languageData.of(() => [{ autocomplete: completeAnyWord }]),
        this.look.of(editorLook(this.dark)),
        this.language.of([]),
        EditorView.updateListener.of((update) => {
          if (update.docChanged) this.options.onChange(() => update.state.doc.toString());
        }),
      ],
    });
  }

  /**
   * Shows a newly opened file. Its highlighting follows once the language has loaded and the
   * plain text has been painted: parsing a large file first would hold back its first frame.
   */
  show(path: string, text: string): void {
    const serial = ++this.serial;
    this.view.setState(this.freshState(text));
    const painted = new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    void Promise.all([loadLanguage(editorLanguage(path)), painted]).then(([extension]) => {
      if (serial === this.serial) this.view.dispatch({ effects: this.language.reconfigure(extension) });
    });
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
    this.serial++;
    this.view.destroy();
  }
}
