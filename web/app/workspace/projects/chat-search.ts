/**
 * The sidebar's chat search: a query of two characters or more is sent 250 ms after the last
 * change; an answer for a query that has changed since is dropped, so a slow early answer never
 * replaces a later one. Below two characters there is no search and the sidebar shows its tree.
 */
import { signal, type ReadonlySignal } from "@preact/signals";
import type { Task } from "@quorix/protocol";
import { api } from "../../../lib/api.ts";

export const SEARCH_MIN_CHARS = 2;
export const SEARCH_DELAY_MS = 250;

export interface ChatSearch {
  readonly query: ReadonlySignal<string>;
  /** The chats found for the current query, or null when no search is shown. */
  readonly results: ReadonlySignal<readonly Task[] | null>;
  setQuery(text: string): void;
  /** The sidebar went away: the pending request is forgotten. */
  dispose(): void;
}

/** Whether a typed text is long enough to search for. */
export function searchable(text: string): boolean {
  return text.trim().length >= SEARCH_MIN_CHARS;
}

export function createChatSearch(find: (query: string) => Promise<unknown> = (q) => api.get(`/tasks?q=${encodeURIComponent(q)}`)): ChatSearch {
  const query = signal("");
  const results = signal<readonly Task[] | null>(null);
  let timer: ReturnType<typeof setTimeout> | null = null;
  let disposed = false;

  const stopTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  async function run(asked: string): Promise<void> {
    let found: readonly Task[];
    try {
      const answer = await find(asked);
      found = Array.isArray(answer) ? (answer as Task[]) : [];
    } catch {
      // A failed search reads as "nothing found" rather than as an error in a side list.
      found = [];
    }
    if (disposed || query.peek().trim() !== asked) return;
    results.value = found;
  }

  return {
    query,
    results,
    setQuery(text) {
      query.value = text;
      stopTimer();
      if (!searchable(text)) {
        results.value = null;
        return;
      }
      const asked = text.trim();
      timer = setTimeout(() => {
        timer = null;
        void run(asked);
      }, SEARCH_DELAY_MS);
    },
    dispose() {
      disposed = true;
      stopTimer();
    },
  };
}
