/**
 * Search in files, in the file column: a query (plain text or a regular expression, with or
 * without case), results grouped by file with each line's preview and its match marked; a click
 * or Enter on a line opens the file there. The project's files are searched by the local agent or
 * the service, whichever holds them; both only read.
 */
import { useRef, useState } from "preact/hooks";
import { CaseSensitive, Regex, Search } from "lucide-preact";
import { formatNumber } from "../../../../lib/format.ts";
import { fill, t, type DictKey } from "../../../../lib/i18n/index.ts";
import { FileIcon } from "./file-icon.tsx";
import { splitName } from "./file-tree.tsx";
import type { SearchAnswer } from "./file-source.ts";
import { errorText, type FilesStore } from "./files-store.ts";

type State = { kind: "idle" } | { kind: "running" } | { kind: "done"; answer: SearchAnswer } | { kind: "failed"; key: DictKey; detail: string };

/** A preview with its match marked, drawn as text nodes only. */
function Preview(props: { text: string; from: number; to: number }) {
  const from = Math.max(0, Math.min(props.from, props.text.length));
  const to = Math.max(from, Math.min(props.to, props.text.length));
  return (
    <span class="fe-hit-text">
      {props.text.slice(0, from).trimStart()}
      <mark class="fe-hit-mark">{props.text.slice(from, to)}</mark>
      {props.text.slice(to)}
    </span>
  );
}

/** A path whose end (the file's name) stays in sight when the column is narrow. */
function PathText(props: { path: string }) {
  const [head, tail] = splitName(props.path);
  return (
    <span class="fe-name fe-hit-path-text">
      <span class="fe-name-head">{head}</span>
      {tail && <span class="fe-name-tail">{tail}</span>}
    </span>
  );
}

export function SearchView(props: { store: FilesStore; hidden: boolean }) {
  const { store } = props;
  const [query, setQuery] = useState("");
  const [regex, setRegex] = useState(false);
  const [caseSensitive, setCase] = useState(false);
  const [state, setState] = useState<State>({ kind: "idle" });
  const run = useRef(0);

  const search = async () => {
    if (query === "") return;
    const serial = ++run.current;
    setState({ kind: "running" });
    try {
      const answer = await store.search(query, { regex, caseSensitive });
      if (serial === run.current) setState({ kind: "done", answer });
    } catch (error) {
      if (serial !== run.current) return;
      const text = errorText(error, "filesSearchFailed");
      setState({ kind: "failed", key: text.key, detail: text.detail });
    }
  };

  const toggle = (value: boolean, set: (next: boolean) => void) => () => {
    set(!value);
    setState({ kind: "idle" });
  };

  return (
    <div class={"fe-search" + (props.hidden ? " fe-hidden" : "")}>
      <form
        class="fe-search-form"
        onSubmit={(event) => {
          event.preventDefault();
          void search();
        }}
      >
        <label class="fe-search-input">
          <Search size={14} aria-hidden />
          <input
            type="text"
            value={query}
            placeholder={t("filesSearchPlaceholder")}
            aria-label={t("filesSearch")}
            autocomplete="off"
            spellcheck={false}
            onInput={(event) => setQuery(event.currentTarget.value)}
          />
        </label>
        <button type="button" class="fe-icon-button" aria-pressed={regex} title={t("filesRegex")} aria-label={t("filesRegex")} onClick={toggle(regex, setRegex)}>
          <Regex size={15} aria-hidden />
        </button>
        <button type="button" class="fe-icon-button" aria-pressed={caseSensitive} title={t("filesCase")} aria-label={t("filesCase")} onClick={toggle(caseSensitive, setCase)}>
          <CaseSensitive size={15} aria-hidden />
        </button>
      </form>
      <div class="fe-search-results" aria-live="polite">
        {state.kind === "running" && <p class="fe-search-note">…</p>}
        {state.kind === "failed" && (
          <p class="fe-search-note fe-search-error">
            {t(state.key)}
            {state.detail ? ": " + state.detail : ""}
          </p>
        )}
        {state.kind === "done" && state.answer.files.length === 0 && <p class="fe-search-note">{t("filesSearchNone")}</p>}
        {state.kind === "done" && state.answer.files.length > 0 && (
          <>
            <p class="fe-search-note">
              {fill(t("filesSearchCount"), { n: formatNumber(state.answer.matches), files: formatNumber(state.answer.files.length) })}
              {state.answer.truncated ? " · " + t("filesSearchTruncated") : ""}
            </p>
            <ul class="fe-hits">
              {state.answer.files.map((file) => (
                <li key={file.path} class="fe-hit-file">
                  <div class="fe-hit-path" title={file.path}>
                    <FileIcon path={file.path} />
                    <PathText path={file.path} />
                    <span class="fe-hit-count">{formatNumber(file.matches.length)}</span>
                  </div>
                  <ul>
                    {file.matches.map((match) => (
                      <li key={match.line}>
                        <button type="button" class="fe-hit" data-path={file.path} data-line={match.line} onClick={() => void store.openFile(file.path, { line: match.line })}>
                          <span class="fe-hit-line">{match.line}</span>
                          <Preview text={match.preview} from={match.from} to={match.to} />
                        </button>
                      </li>
                    ))}
                  </ul>
                </li>
              ))}
            </ul>
          </>
        )}
      </div>
    </div>
  );
}
