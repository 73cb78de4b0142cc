/**
 * The snippets dialog's list: each snippet with its language, the start of its text, and copy,
 * insert and delete buttons. The list is fetched each time the list is shown.
 */
import { useEffect, useRef, useState } from "preact/hooks";
import { ClipboardPaste, Copy, Trash2 } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { copyText } from "../../render/index.ts";
import { deleteSnippet, listSnippets, type Snippet } from "./snippets-api.ts";

/** How long a copy button says "copied". */
export const COPIED_MS = 1500;
/** How much of each snippet the list shows. */
const EXCERPT_CHARS = 200;

export function SnippetList(props: { onInsert: (content: string) => void }) {
  const [snippets, setSnippets] = useState<Snippet[] | null>(null);
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    let live = true;
    void listSnippets().then((list) => live && setSnippets(list));
    return () => {
      live = false;
      if (timer.current) clearTimeout(timer.current);
    };
  }, []);

  const copy = async (snippet: Snippet) => {
    if ((await copyText(snippet.content)) !== "ok") return;
    // A later copy takes the label over and restarts its time.
    if (timer.current) clearTimeout(timer.current);
    setCopiedId(snippet.id);
    timer.current = setTimeout(() => {
      timer.current = null;
      setCopiedId(null);
    }, COPIED_MS);
  };

  const remove = async (snippet: Snippet) => {
    if (await deleteSnippet(snippet.id)) setSnippets((list) => list?.filter((item) => item.id !== snippet.id) ?? null);
  };

  if (snippets === null) return <p class="snippet-waiting">…</p>;
  if (snippets.length === 0) return <p class="ws-muted snippet-empty">{t("snippetEmptyList")}</p>;
  return (
    <ul class="snippet-list">
      {snippets.map((snippet) => (
        <li key={snippet.id} class="snippet-item">
          <div class="snippet-head">
            <span class="snippet-name" title={snippet.name}>
              {snippet.name}
            </span>
            {snippet.language !== "" && <span class="snippet-lang">{snippet.language}</span>}
          </div>
          <pre class="snippet-excerpt">{snippet.content.slice(0, EXCERPT_CHARS)}</pre>
          <div class="snippet-actions">
            <button type="button" class="btn snippet-btn" onClick={() => void copy(snippet)}>
              {/* The copied label carries its own tick. */}
              {copiedId !== snippet.id && <Copy size={14} aria-hidden />}
              {copiedId === snippet.id ? t("snippetCopied") : t("snippetCopy")}
            </button>
            <button type="button" class="btn snippet-btn" onClick={() => props.onInsert(snippet.content)}>
              <ClipboardPaste size={14} aria-hidden />
              {t("snippetInsert")}
            </button>
            <button
              type="button"
              class="btn snippet-btn snippet-delete"
              aria-label={t("toolsSnippetDelete")}
              title={t("toolsSnippetDelete")}
              onClick={() => void remove(snippet)}
            >
              <Trash2 size={14} aria-hidden />
            </button>
          </div>
        </li>
      ))}
    </ul>
  );
}
