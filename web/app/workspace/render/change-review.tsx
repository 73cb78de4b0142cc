/**
 * The review of one change before it is written: the file as it is against what would be
 * written, inline or side by side, with a decision per change and for all of them, and the keys
 * for each. Nothing is written from here: once no change is left undecided (or all were
 * accepted) the decided text goes to `onDecided`, and rejecting everything calls `onRejected`.
 * Without those two it only shows the change (an approval's file), with the moves between
 * changes and no decisions.
 */
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { Check, CheckCheck, ChevronDown, ChevronUp, X } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import type { ReviewEditor, ReviewMode } from "./review-editor.ts";
import "./review.css";

export interface ChangeReviewProps {
  name: string;
  original: string;
  proposed: string;
  /** True when the file does not exist yet. */
  isNew: boolean;
  onDecided?: (text: string) => void;
  onRejected?: () => void;
}

/** The editor's own button words, in the page's language. */
const editorPhrases = () => ({ Accept: t("reviewAccept"), Reject: t("reviewReject"), "$ unchanged lines": t("reviewUnchangedLines") });

export function ChangeReview({ name, original, proposed, isNew, onDecided, onRejected }: ChangeReviewProps) {
  const host = useRef<HTMLDivElement>(null);
  const group = useRef<HTMLDivElement>(null);
  const editor = useRef<ReviewEditor | null>(null);
  const [mode, setMode] = useState<ReviewMode>("inline");
  const [progress, setProgress] = useState<{ left: number; focused: number } | null>(null);
  const finished = useRef(false);
  const decided = useRef(onDecided);
  decided.current = onDecided;
  const decides = onDecided !== undefined;

  // Built before the browser paints: a plain effect would wait for the frame after the review's
  // bar is drawn, and the merge view would show one frame later than it can.
  useLayoutEffect(() => {
    let live = true;
    void import("./review-editor.ts").then(
      (module) => {
        if (!live || !host.current) return;
        editor.current = module.createReviewEditor(host.current, {
          original,
          proposed,
          mode,
          decisions: decides,
          phrases: editorPhrases(),
          label: t("reviewLabel", { name }),
          // The pressed button went with its change: the review keeps the focus, so the keys
          // and Tab go on from there.
          onButtonDecided: () => group.current?.focus({ preventScroll: true }),
          onUpdate: (state) => {
            if (!live) return;
            setProgress(state);
            // Every change decided one by one: the decided text is the answer.
            if (decided.current && state.left === 0 && !finished.current && editor.current) {
              finished.current = true;
              decided.current(editor.current.proposed());
            }
          },
        });
      },
      (error: unknown) => console.warn("[quorix] the change review failed to load:", error),
    );
    return () => {
      live = false;
      editor.current?.destroy();
      editor.current = null;
    };
  }, [original, proposed]);

  const switchMode = (next: ReviewMode) => {
    if (next === mode) return;
    setMode(next);
    editor.current?.setMode(next);
  };
  const acceptAll = () => editor.current?.acceptAll();
  const rejectAll = () => {
    if (finished.current) return;
    finished.current = true;
    onRejected?.();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (!event.altKey || event.ctrlKey || event.metaKey) return;
    const ed = editor.current;
    if (!ed) return;
    const act =
      event.code === "ArrowDown" ? ed.next
      : event.code === "ArrowUp" ? ed.previous
      : !decides ? null
      : event.code === "KeyA" && event.shiftKey ? ed.acceptAll
      : event.code === "KeyA" ? ed.acceptFocused
      : event.code === "KeyR" ? ed.rejectFocused
      : null;
    if (!act) return;
    event.preventDefault();
    event.stopPropagation();
    act();
  };

  const left = progress?.left ?? 0;
  const none = progress !== null && left === 0;
  return (
    <div class="rd-review" ref={group} role="group" aria-label={t("reviewLabel", { name })} tabIndex={0} onKeyDown={onKeyDown}>
      <div class="rd-review-bar">
        <span class="rd-review-modes" role="radiogroup">
          {(["inline", "split"] as const).map((value) => (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={mode === value}
              class={"rd-small-btn" + (mode === value ? " rd-review-mode-on" : "")}
              onClick={() => switchMode(value)}
            >
              {t(value === "inline" ? "reviewInline" : "reviewSplit")}
            </button>
          ))}
        </span>
        {isNew && <span class="rd-chip">{t("reviewNewFile")}</span>}
        <span class="rd-review-count" aria-live="polite">
          {progress === null ? "\u00A0" : none ? t("reviewNoChanges") : t("reviewFocused", { p: progress.focused + 1, n: left })}
        </span>
        <span class="rd-review-actions">
          <button type="button" class="rd-small-btn" disabled={none} title={t("reviewPrevious")} aria-label={t("reviewPrevious")} onClick={() => editor.current?.previous()}>
            <ChevronUp size={14} aria-hidden="true" />
          </button>
          <button type="button" class="rd-small-btn" disabled={none} title={t("reviewNext")} aria-label={t("reviewNext")} onClick={() => editor.current?.next()}>
            <ChevronDown size={14} aria-hidden="true" />
          </button>
          {decides && (
            <>
          <button type="button" class="rd-small-btn rd-ok" disabled={none} onClick={() => editor.current?.acceptFocused()}>
            <Check size={13} aria-hidden="true" /> {t("reviewAccept")}
          </button>
          <button type="button" class="rd-small-btn" disabled={none} onClick={() => editor.current?.rejectFocused()}>
            <X size={13} aria-hidden="true" /> {t("reviewReject")}
          </button>
          <button type="button" class="rd-small-btn rd-ok" disabled={none} onClick={acceptAll}>
            <CheckCheck size={13} aria-hidden="true" /> {t("reviewAcceptAll")}
          </button>
          <button type="button" class="rd-small-btn" onClick={rejectAll}>
            <X size={13} aria-hidden="true" /> {t("reviewRejectAll")}
          </button>
            </>
          )}
        </span>
      </div>
      <div class="rd-review-body" ref={host} />
      <p class="rd-review-hints">{t(decides ? "reviewHints" : "reviewHintsView")}</p>
    </div>
  );
}
