/**
 * The two-text review drawn by the code editor's own merge view, in its own chunk (loaded on the
 * first review). The left or original text is what is on disk, the right or proposed text is what
 * would be written; accepting a change copies it into the original, rejecting one puts the
 * original back into the proposal, so once no change is left the proposal is the decided text.
 * Inline and side by side are two drawings of the same pair: switching rebuilds the drawing from
 * the texts as they stand, so decisions survive the switch.
 */
import { MergeView, acceptChunk, getChunks, getOriginalDoc, rejectChunk, unifiedMergeView, type Chunk } from "@codemirror/merge";
import { EditorSelection, EditorState, type Extension } from "@codemirror/state";
import { EditorView, lineNumbers } from "@codemirror/view";
import { reviewDiffConfig } from "./line-first-diff.ts";
import { chunkButton, chunkIndexAt, splitChunkButtons, type ChunkDecision } from "./review-chunk-buttons.ts";

export type ReviewMode = "inline" | "split";

export interface ReviewEditorOptions {
  original: string;
  proposed: string;
  mode: ReviewMode;
  /** Whether each change has its own Accept and Reject buttons. */
  decisions: boolean;
  /** The editor's own words in the page's language; "Accept" and "Reject" also name the per-change buttons. */
  phrases: Record<string, string>;
  /** What the text areas are called for assistive technology (the file under review). */
  label: string;
  /** Called after every decision and move, with the changes left and the focused one. */
  onUpdate: (state: { left: number; focused: number }) => void;
  /** Called once a per-change button decided: the pressed button is gone with its change, so focus needs a new place. */
  onButtonDecided?: () => void;
}

export interface ReviewEditor {
  setMode(mode: ReviewMode): void;
  next(): void;
  previous(): void;
  acceptFocused(): void;
  rejectFocused(): void;
  acceptAll(): void;
  /** The text that would be written now. */
  proposed(): string;
  original(): string;
  destroy(): void;
}

const surface = EditorView.theme({
  "&": { backgroundColor: "var(--panel)", color: "var(--ink)", fontSize: "12.5px", maxHeight: "min(60vh, 520px)" },
  ".cm-scroller": { fontFamily: "var(--font-mono)", lineHeight: "1.5", overflow: "auto" },
  ".cm-gutters": { backgroundColor: "var(--bg)", color: "var(--muted)", borderRight: "1px solid var(--line)" },
  ".cm-collapsedLines": { color: "var(--muted)", background: "var(--bg)", fontFamily: "var(--font-sans)", fontSize: "12px" },
  // The editor's own marks around folded lines are a character many fonts lack.
  ".cm-collapsedLines:before, .cm-collapsedLines:after": { content: '"↕"' },
  ".cm-chunkButtons": { display: "flex", gap: "4px" },
  // The per-change buttons, in the page's colours for added and removed text; written with the
  // parent class so they outrank the merge view's own button colours.
  ".rd-chunk-bar": { display: "flex", justifyContent: "flex-end", gap: "4px", padding: "2px 6px", background: "var(--bg)" },
  ".cm-deletedChunk .rd-chunk-btn, .rd-chunk-bar .rd-chunk-btn": {
    fontFamily: "var(--font-sans)",
    fontSize: "11px",
    lineHeight: "16px",
    padding: "0 8px",
    margin: "0",
    borderRadius: "4px",
    border: "1px solid currentColor",
    cursor: "pointer",
  },
  ".cm-deletedChunk .rd-chunk-btn.rd-chunk-accept, .rd-chunk-bar .rd-chunk-btn.rd-chunk-accept": { background: "var(--add-bg)", color: "var(--add-ink)" },
  ".cm-deletedChunk .rd-chunk-btn.rd-chunk-reject, .rd-chunk-bar .rd-chunk-btn.rd-chunk-reject": { background: "var(--del-bg)", color: "var(--del-ink)" },
  ".rd-chunk-btn:focus-visible": { outline: "2px solid var(--accent)", outlineOffset: "1px" },
});

/** One change's range on the side the person looks at. */
function rangeOf(chunk: Chunk, side: "a" | "b"): { from: number; to: number } {
  return side === "a" ? { from: chunk.fromA, to: chunk.endA } : { from: chunk.fromB, to: chunk.endB };
}

/** Copies the change `chunk` from the source side into the destination editor. */
function copyChunk(source: EditorState, dest: EditorView, chunk: Chunk, fromSourceSide: "a" | "b") {
  const [srcFrom, srcTo, destFrom, destTo] =
    fromSourceSide === "b" ? [chunk.fromB, chunk.toB, chunk.fromA, chunk.toA] : [chunk.fromA, chunk.toA, chunk.fromB, chunk.toB];
  let insert = source.sliceDoc(srcFrom, Math.max(srcFrom, srcTo - 1));
  if (srcFrom !== srcTo && destTo <= dest.state.doc.length) insert += source.lineBreak;
  dest.dispatch({ changes: { from: destFrom, to: Math.min(dest.state.doc.length, destTo), insert }, userEvent: "review" });
}

export function createReviewEditor(parent: HTMLElement, options: ReviewEditorOptions): ReviewEditor {
  let original = options.original;
  let proposed = options.proposed;
  let focused = 0;
  let split: MergeView | null = null;
  let inline: EditorView | null = null;

  const report = () => {
    const left = chunks().length;
    if (focused >= left) focused = Math.max(0, left - 1);
    options.onUpdate({ left, focused });
  };
  const base = (): Extension[] => [
    lineNumbers(),
    EditorState.readOnly.of(true),
    EditorState.phrases.of(options.phrases),
    // The editor's text area is a text box to assistive technology and needs a name of its own.
    EditorView.contentAttributes.of({ "aria-label": options.label }),
    EditorView.lineWrapping,
    surface,
    EditorView.updateListener.of((update) => {
      // Accepting inline changes only the kept original, not the document, so every
      // transaction is reported.
      if (update.transactions.length > 0) queueMicrotask(report);
    }),
  ];
  const collapse = { margin: 3, minSize: 8 };
  const words = { accept: options.phrases.Accept ?? "Accept", reject: options.phrases.Reject ?? "Reject" };
  const pressed = (index: number, kind: ChunkDecision) => {
    decide(index, kind === "accept");
    options.onButtonDecided?.();
  };

  function chunks(): readonly Chunk[] {
    if (split) return split.chunks;
    if (inline) return getChunks(inline.state)?.chunks ?? [];
    return [];
  }

  function build(mode: ReviewMode) {
    if (mode === "split") {
      split = new MergeView({
        a: { doc: original, extensions: base() },
        b: { doc: proposed, extensions: options.decisions ? [base(), splitChunkButtons(words, pressed)] : base() },
        parent,
        collapseUnchanged: collapse,
        gutter: true,
        diffConfig: reviewDiffConfig,
      });
    } else {
      inline = new EditorView({
        parent,
        state: EditorState.create({
          doc: proposed,
          extensions: [...base(), unifiedMergeView({ original, mergeControls: options.decisions && inlineButton, collapseUnchanged: collapse, gutter: true, diffConfig: reviewDiffConfig })],
        }),
      });
    }
  }

  /** The inline view's per-change button: it decides the change it stands in, through this review. */
  function inlineButton(kind: ChunkDecision): HTMLElement {
    const button = chunkButton(kind, words, () => {
      const index = inline ? chunkIndexAt(chunks(), inline.posAtDOM(button)) : -1;
      if (index >= 0) pressed(index, kind);
    });
    return button;
  }

  function unbuild() {
    if (split) {
      original = split.a.state.doc.toString();
      proposed = split.b.state.doc.toString();
      split.destroy();
      split = null;
    }
    if (inline) {
      proposed = inline.state.doc.toString();
      // The inline view keeps the original in its own state, accepted changes included.
      original = getOriginalDoc(inline.state).toString();
      inline.destroy();
      inline = null;
    }
  }

  function show(index: number) {
    const list = chunks();
    const chunk = list[index];
    if (!chunk) return;
    focused = index;
    const view = split ? split.b : inline;
    if (!view) return;
    const { from } = rangeOf(chunk, "b");
    view.dispatch({ selection: EditorSelection.cursor(Math.min(from, view.state.doc.length)), effects: EditorView.scrollIntoView(from, { y: "center" }) });
    report();
  }

  function decide(index: number, accept: boolean) {
    const chunk = chunks()[index];
    if (!chunk) return;
    if (split) {
      if (accept) copyChunk(split.b.state, split.a, chunk, "b");
      else copyChunk(split.a.state, split.b, chunk, "a");
    } else if (inline) {
      if (accept) acceptChunk(inline, chunk.fromB);
      else rejectChunk(inline, chunk.fromB);
    }
    focused = index;
    queueMicrotask(report);
  }

  build(options.mode);
  queueMicrotask(report);

  return {
    setMode(mode) {
      unbuild();
      build(mode);
      queueMicrotask(report);
    },
    next: () => {
      const count = chunks().length;
      if (count > 0) show((focused + 1) % count);
    },
    previous: () => {
      const count = chunks().length;
      if (count > 0) show((focused - 1 + count) % count);
    },
    acceptFocused: () => decide(focused, true),
    rejectFocused: () => decide(focused, false),
    acceptAll: () => {
      for (let guard = chunks().length; guard > 0 && chunks().length > 0; guard--) decide(0, true);
    },
    proposed: () => (split ? split.b.state.doc.toString() : inline ? inline.state.doc.toString() : proposed),
    original: () => (split ? split.a.state.doc.toString() : inline ? getOriginalDoc(inline.state).toString() : original),
    destroy: () => {
      split?.destroy();
      inline?.destroy();
      split = inline = null;
    },
  };
}
