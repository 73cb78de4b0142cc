/**
 * The search field at the top of the sidebar's list. While a search result is present it is
 * shown in place of the project tree (the children); otherwise the tree stays.
 */
import type { Task } from "@quorix/protocol";
import type { ComponentChildren } from "preact";
import { Search } from "lucide-preact";
import { useEffect, useMemo } from "preact/hooks";
import { t } from "../../../lib/i18n/index.ts";
import { ChatStatusIcon } from "./status-icon.tsx";
import { createChatSearch } from "./chat-search.ts";
import "./sidebar-search.css";

export interface SidebarSearchProps {
  /** The chat open in the chat area, marked in the results. */
  activeChatId: string | null;
  onOpenChat: (chat: Task) => void;
  children?: ComponentChildren;
}

export function SidebarSearch(props: SidebarSearchProps) {
  const search = useMemo(() => createChatSearch(), []);
  useEffect(() => () => search.dispose(), [search]);
  const results = search.results.value;

  return (
    <>
      <label class="chat-search">
        <Search size={14} aria-hidden="true" />
        <input
          type="search"
          class="chat-search-input"
          placeholder={t("searchChats")}
          aria-label={t("searchChats")}
          value={search.query.value}
          onInput={(event) => search.setQuery((event.currentTarget as HTMLInputElement).value)}
          onKeyDown={(event) => {
            if (event.key === "Escape" && search.query.peek() !== "") {
              event.preventDefault();
              event.stopPropagation();
              search.setQuery("");
            }
          }}
        />
      </label>
      {results === null ? (
        props.children
      ) : (
        <div class="ws-side-scroll chat-search-results">
          {results.length === 0 ? (
            <p class="ws-muted ws-side-empty">{t("searchNothing")}</p>
          ) : (
            <ul class="ws-chat-list ws-orphans">
              {results.map((chat) => (
                <li key={chat.id} class={"ws-chat-row" + (chat.id === props.activeChatId ? " ws-active" : "")}>
                  <button type="button" class="ws-chat-btn" title={chat.title} onClick={() => props.onOpenChat(chat)}>
                    <ChatStatusIcon status={chat.status} />
                    <span class="ws-ellipsis">{chat.title}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </>
  );
}
