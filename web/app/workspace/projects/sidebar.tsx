/**
 * The sidebar, on the desktop and the website alike: projects with their chats, the chats of no
 * project, and the buttons that start a chat or a project. Expanded rows, selection mode, the
 * item menu and the rename field live only while the sidebar is shown. On a narrow screen it is
 * a drawer over the chat (see sidebar-drawer.ts).
 */
import type { Task } from "@quorix/protocol";
import {
  Archive,
  CheckSquare,
  ChevronDown,
  ChevronRight,
  Ellipsis,
  Folder,
  Pencil,
  Plus,
  Puzzle,
  Trash2,
} from "lucide-preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { t } from "../../../lib/i18n/index.ts";
import type { WorkspaceController } from "../shell/workspace-controller.ts";
import { chatsOfProject, chatsWithoutProject, projectForOpenedChat } from "./chat-membership.ts";
import { ITEM_MENU_WIDTH, itemMenuPosition } from "./item-menu.ts";
import type { ProjectItem } from "./projects-store.ts";
import { archiveItem, deleteItem, renameItem, type SidebarItem } from "./sidebar-actions.ts";
import { closeDrawer, isDrawerWidth, SIDEBAR_ID, useSidebarDrawer } from "./sidebar-drawer.ts";
import { ChatStatusIcon } from "./status-icon.tsx";
import { BulkDeleteButton } from "./bulk-delete-button.tsx";
import { ExportChatMenuItem } from "../panels/export/export-menu-item.tsx";
import { SidebarSearch } from "./sidebar-search.tsx";

interface OpenMenu {
  item: SidebarItem;
  x: number;
  y: number;
}

function RenameField(props: { initial: string; onCommit: (text: string) => void; onCancel: () => void }) {
  const input = useRef<HTMLInputElement>(null);
  // Enter and leaving the field both commit; the flag keeps one rename from being sent twice.
  const done = useRef(false);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const finish = (commit: boolean) => {
    if (done.current) return;
    done.current = true;
    if (commit) props.onCommit(input.current?.value ?? "");
    else props.onCancel();
  };
  return (
    <input
      ref={input}
      class="ws-input ws-rename"
      defaultValue={props.initial}
      aria-label={t("renameProject")}
      onKeyDown={(event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          finish(true);
        } else if (event.key === "Escape") {
          event.preventDefault();
          event.stopPropagation();
          finish(false);
        }
      }}
      onBlur={() => finish(true)}
    />
  );
}

function ItemMenu(props: {
  menu: OpenMenu;
  onRename: () => void;
  onArchive: () => void;
  onDelete: () => void;
  onClose: () => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;
  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      if (!(event.target instanceof Node) || !box.current?.contains(event.target)) onClose.current();
    };
    // Taken before anything else hears it, and marked handled, so the same Escape does not
    // also close the drawer the menu sits in.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      onClose.current();
    };
    document.addEventListener("pointerdown", onDown, true);
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("pointerdown", onDown, true);
      document.removeEventListener("keydown", onKey, true);
    };
  }, []);
  return (
    <div
      ref={box}
      class="ws-item-menu"
      role="menu"
      aria-label={t("wsItemMenu")}
      style={{ left: `${props.menu.x}px`, top: `${props.menu.y}px`, width: `${ITEM_MENU_WIDTH}px` }}
    >
      <button type="button" role="menuitem" onClick={props.onRename}>
        <Pencil size={14} aria-hidden /> {t("renameProject")}
      </button>
      {props.menu.item.kind === "chat" && <ExportChatMenuItem chatId={props.menu.item.id} onDone={props.onClose} />}
      <button type="button" role="menuitem" onClick={props.onArchive}>
        <Archive size={14} aria-hidden /> {t("toArchive")}
      </button>
      <button type="button" role="menuitem" class="ws-danger" onClick={props.onDelete}>
        <Trash2 size={14} aria-hidden /> {t("deleteBtn")}
      </button>
    </div>
  );
}

export function Sidebar(props: { controller: WorkspaceController }) {
  const { controller } = props;
  const { state, projects } = controller;
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [selecting, setSelecting] = useState(false);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const box = useRef<HTMLElement>(null);
  const hide = () => (state.sidebarShown.value = false);
  useSidebarDrawer(box, hide);

  const list = projects.projects.value;
  const currentId = projects.currentId.value;
  const tasks = state.tasks.value;
  const activeChat = state.openChatRequest.value?.chatId ?? null;
  const orphans = chatsWithoutProject(tasks, list);

  const keyOf = (item: SidebarItem) => item.kind + ":" + item.id;
  const toggle = (set: ReadonlySet<string>, key: string) => {
    const next = new Set(set);
    if (next.has(key)) next.delete(key);
    else next.add(key);
    return next;
  };

  function selectProject(project: ProjectItem, hasChats: boolean): void {
    projects.setCurrent(project);
    state.openChatRequest.value = null;
    if (hasChats) setExpanded((set) => toggle(set, project.id));
  }

  // In a narrow window the sidebar lies over the chat; once a chat is chosen, or a dialog opens
  // from it, it makes way.
  function makeWay(): void {
    if (isDrawerWidth()) hide();
  }

  function openDialog(name: "newProject" | "archive" | "integrations"): void {
    makeWay();
    state.dialogs[name].value = true;
  }

  function openChat(chat: Task): void {
    const owner = projectForOpenedChat(chat, projects.projects.peek());
    if (!owner) void projects.load();
    else if (owner.id !== projects.currentId.peek()) projects.setCurrent(owner);
    state.openChatRequest.value = { chatId: chat.id, tick: Date.now() };
    makeWay();
  }

  function newChat(): void {
    state.openChatRequest.value = null;
    state.newChatSignal.value++;
    makeWay();
  }

  function openMenu(event: MouseEvent, item: SidebarItem): void {
    event.stopPropagation();
    const at = itemMenuPosition({ x: event.clientX, y: event.clientY }, { width: window.innerWidth, height: window.innerHeight });
    setMenu({ item, ...at });
  }

  async function act(action: (item: SidebarItem) => Promise<boolean>, item: SidebarItem): Promise<void> {
    setMenu(null);
    if (await action(item)) controller.changed();
  }

  const renameRow = (item: SidebarItem) =>
    renaming === keyOf(item) ? (
      <RenameField
        initial={item.name}
        onCancel={() => setRenaming(null)}
        onCommit={(text) => {
          setRenaming(null);
          void renameItem(item, text).then((changed) => changed && controller.changed());
        }}
      />
    ) : null;

  const checkBox = (item: SidebarItem) =>
    selecting ? (
      <input
        type="checkbox"
        class="ws-check"
        aria-label={item.name}
        checked={selected.has(keyOf(item))}
        onChange={() => setSelected((set) => toggle(set, keyOf(item)))}
      />
    ) : null;

  const chatRow = (chat: Task, tooltip: string) => {
    const item: SidebarItem = { kind: "chat", id: chat.id, name: chat.title };
    return (
      <li key={chat.id} class={"ws-chat-row" + (chat.id === activeChat ? " ws-active" : "")}>
        {checkBox(item)}
        {renameRow(item) ?? (
          <button type="button" class="ws-chat-btn" title={tooltip} onClick={() => openChat(chat)}>
            <ChatStatusIcon status={chat.status} />
            <span class="ws-ellipsis">{chat.title}</span>
          </button>
        )}
        <button type="button" class="ws-more" aria-label={t("toArchive")} onClick={(e) => openMenu(e, item)}>
          <Ellipsis size={14} aria-hidden />
        </button>
      </li>
    );
  };

  return (
    <>
    {/* The drawer's backdrop (shown by the stylesheet on narrow screens only): a tap beside the drawer closes it. */}
    <div class="ws-drawer-backdrop" aria-hidden="true" onClick={() => closeDrawer(hide)} />
    <aside id={SIDEBAR_ID} ref={box} class="ws-sidebar" aria-label={t("wsSidebar")}>
      <div class="ws-sidebar-top">
        <button type="button" class="btn btn-primary ws-side-btn" onClick={newChat}>
          <Plus size={16} aria-hidden /> {t("newChat")}
        </button>
        <button type="button" class="btn ws-side-btn" onClick={() => openDialog("newProject")}>
          <Plus size={16} aria-hidden /> {t("newProject")}
        </button>
        <div class="ws-side-row">
          <button type="button" class="btn ws-side-small" onClick={() => openDialog("archive")}>
            <Archive size={14} aria-hidden /> {t("sidebarArchive")}
          </button>
          <button type="button" class="btn ws-side-small" onClick={() => openDialog("integrations")}>
            <Puzzle size={14} aria-hidden /> {t("sidebarIntegrations")}
          </button>
        </div>
        <button
          type="button"
          class={"btn ws-side-small" + (selecting ? " ws-on" : "")}
          aria-pressed={selecting}
          onClick={() => {
            if (selecting) setSelected(new Set());
            setSelecting(!selecting);
          }}
        >
          <CheckSquare size={14} aria-hidden /> {selecting ? t("selectDone") : t("selectBtn")}
        </button>
      </div>
      <SidebarSearch activeChatId={activeChat} onOpenChat={openChat}>
      <h2 class="ws-side-heading">{t("sidebarProjects")}</h2>
      <div class="ws-side-scroll">
        {list.length === 0 && <p class="ws-muted ws-side-empty">{t("noProjects")}</p>}
        <ul class="ws-project-list">
          {list.map((project) => {
            const chats = chatsOfProject(tasks, project);
            const item: SidebarItem = { kind: "project", id: project.id, name: project.name };
            const open = selecting || expanded.has(project.id);
            return (
              <li key={project.id} class="ws-project">
                <div class="ws-project-row">
                  {checkBox(item)}
                  {renameRow(item) ?? (
                    <button
                      type="button"
                      class={"ws-project-btn" + (project.id === currentId ? " ws-current" : "")}
                      title={project.project_dir || project.name}
                      aria-expanded={chats.length > 0 ? open : undefined}
                      onClick={() => selectProject(project, chats.length > 0)}
                    >
                      <Folder size={15} aria-hidden />
                      <span class="ws-ellipsis">{project.name}</span>
                      {chats.length > 0 && (
                        <span class="ws-count">
                          {chats.length}
                          {open ? <ChevronDown size={13} aria-hidden /> : <ChevronRight size={13} aria-hidden />}
                        </span>
                      )}
                    </button>
                  )}
                  <button type="button" class="ws-more" aria-label={t("renameProject")} onClick={(e) => openMenu(e, item)}>
                    <Ellipsis size={14} aria-hidden />
                  </button>
                </div>
                {open && chats.length > 0 && <ul class="ws-chat-list">{chats.map((chat) => chatRow(chat, chat.title))}</ul>}
              </li>
            );
          })}
        </ul>
        {orphans.length > 0 && (
          <>
            <h2 class="ws-side-heading" title={t("sidebarNoProjectHint")}>
              {t("sidebarNoProject")} · {orphans.length}
            </h2>
            <ul class="ws-chat-list ws-orphans">{orphans.map((chat) => chatRow(chat, chat.project_dir || chat.title))}</ul>
          </>
        )}
      </div>
      </SidebarSearch>
      {selecting && (
        <BulkDeleteButton
          selected={selected}
          projects={list}
          chats={tasks}
          onDeleted={() => {
            setSelected(new Set());
            setSelecting(false);
            controller.changed();
          }}
        />
      )}
      {menu && (
        <ItemMenu
          menu={menu}
          onClose={() => setMenu(null)}
          onRename={() => {
            setRenaming(keyOf(menu.item));
            setMenu(null);
          }}
          onArchive={() => void act(archiveItem, menu.item)}
          onDelete={() => void act(deleteItem, menu.item)}
        />
      )}
    </aside>
    </>
  );
}
