/**
 * Accept and Reject beside each change of a review, inline and side by side alike. They are
 * ordinary buttons answering clicks, so Tab reaches them and Enter or Space presses them (the
 * merge view's own inline buttons answer only a mouse press); side by side they sit in a row
 * above the change on the proposed side, where the merge view has none of its own.
 */
import { getChunks, type Chunk } from "@codemirror/merge";
import { StateField, type EditorState } from "@codemirror/state";
import { Decoration, EditorView, WidgetType, type DecorationSet } from "@codemirror/view";

export type ChunkDecision = "accept" | "reject";

export interface ChunkButtonWords {
  accept: string;
  reject: string;
}

/** One decision button; a mouse press leaves the editor's selection and focus where they are. */
export function chunkButton(kind: ChunkDecision, words: ChunkButtonWords, onPress: (event: Event) => void): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "rd-chunk-btn rd-chunk-" + kind;
  button.textContent = words[kind];
  button.addEventListener("mousedown", (event) => event.preventDefault());
  button.addEventListener("click", (event) => {
    event.preventDefault();
    onPress(event);
  });
  return button;
}

/** The index of the change a widget at `pos` on the proposed side belongs to, or -1. */
export function chunkIndexAt(chunks: readonly Chunk[], pos: number): number {
  return chunks.findIndex((chunk) => chunk.endB >= pos);
}

class ChunkBar extends WidgetType {
  constructor(
    private readonly words: ChunkButtonWords,
    private readonly decide: (index: number, kind: ChunkDecision) => void,
  ) {
    super();
  }
  // Every bar looks the same and finds its change from where it stands, so one can stand in for another.
  eq(): boolean {
    return true;
  }
  toDOM(view: EditorView): HTMLElement {
    const bar = document.createElement("div");
    bar.className = "rd-chunk-bar";
    const press = (kind: ChunkDecision) => () => {
      const index = chunkIndexAt(getChunks(view.state)?.chunks ?? [], view.posAtDOM(bar));
      if (index >= 0) this.decide(index, kind);
    };
    bar.append(chunkButton("accept", this.words, press("accept")), chunkButton("reject", this.words, press("reject")));
    return bar;
  }
  ignoreEvent(): boolean {
    return true;
  }
}

/**
 * For the proposed side of a side-by-side view: a row of Accept and Reject above every change.
 * The rows follow the chunks as decisions change them; each row's buttons are drawn only when
 * the editor draws that part of the file.
 */
export function splitChunkButtons(words: ChunkButtonWords, decide: (index: number, kind: ChunkDecision) => void) {
  const bar = Decoration.widget({ widget: new ChunkBar(words, decide), block: true, side: -1 });
  const build = (state: EditorState): DecorationSet =>
    Decoration.set((getChunks(state)?.chunks ?? []).map((chunk) => bar.range(chunk.fromB)));
  return StateField.define<DecorationSet>({
    create: build,
    update: (set, tr) => (getChunks(tr.state)?.chunks !== getChunks(tr.startState)?.chunks ? build(tr.state) : set),
    provide: (field) => EditorView.decorations.from(field),
  });
}
