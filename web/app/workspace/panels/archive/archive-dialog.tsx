/**
 * The archive: archived projects and chats, each with restore and delete. Both lists are read
 * on opening and again after every restore or delete; whatever changed is reported to the shell
 * so the sidebar reloads.
 */
import { Folder } from "lucide-preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { fill, t } from "../../../../lib/i18n/index.ts";
import { confirmAction } from "../../../../components/confirm-action.tsx";
import { DialogFrame } from "../../../../components/dialog-frame.tsx";
import { LogoMark } from "../../../../components/logo.tsx";
import { ChatStatusIcon } from "../../projects/index.ts";
import type { PanelProps } from "../../shell/panel-props.ts";
import { deleteArchived, loadArchive, restoreArchived, type ArchiveLists, type ArchivedItem } from "./archive-api.ts";
import "./archive.css";

export type ArchiveDialogProps = Pick<PanelProps, "onClose" | "onChanged">;

export function ArchiveDialog(props: ArchiveDialogProps) {
  const [lists, setLists] = useState<ArchiveLists | null>(null);
  // Answers that arrive after the dialog closed are dropped.
  const live = useRef(true);

  const reload = () =>
    loadArchive().then(
      (answer) => live.current && setLists(answer),
      // The lists stay as they were.
      () => undefined,
    );

  useEffect(() => {
    void reload();
    return () => {
      live.current = false;
    };
  }, []);

  const afterChange = async (done: boolean) => {
    if (!done) return;
    await reload();
    props.onChanged();
  };
  const restore = async (item: ArchivedItem) => afterChange(await restoreArchived(item));
  const remove = async (item: ArchivedItem) => {
    const question = fill(t(item.kind === "project" ? "deleteProjectConfirm" : "deleteChatConfirm"), { name: item.name });
    if (!(await confirmAction(question))) return;
    await afterChange(await deleteArchived(item));
  };

  const actions = (item: ArchivedItem) => (
    <span class="archive-actions">
      <button type="button" class="btn archive-btn" onClick={() => void restore(item)}>
        {t("restore")}
      </button>
      <button type="button" class="btn archive-btn archive-delete" onClick={() => void remove(item)}>
        {t("deleteBtn")}
      </button>
    </span>
  );

  const title = (
    <>
      <LogoMark size={30} />
      {t("archiveTitle")}
    </>
  );
  const empty = lists !== null && lists.projects.length === 0 && lists.chats.length === 0;
  return (
    <DialogFrame title={title} label={t("archiveTitle")} class="archive-card" onClose={props.onClose}>
      {empty && <p class="ws-muted archive-empty">{t("archiveEmpty")}</p>}
      {lists !== null && !empty && (
        <>
          <section class="archive-section">
            <h3 class="archive-heading">{t("projectsMenu")}</h3>
            <ul class="archive-list">
              {lists.projects.map((project) => (
                <li key={project.id} class="archive-row">
                  <Folder size={15} aria-hidden class="archive-icon" />
                  <span class="archive-name" title={project.name}>
                    {project.name}
                  </span>
                  {actions({ kind: "project", id: project.id, name: project.name })}
                </li>
              ))}
            </ul>
          </section>
          <section class="archive-section">
            <h3 class="archive-heading">{t("sidebarChats")}</h3>
            <ul class="archive-list">
              {lists.chats.map((chat) => (
                <li key={chat.id} class="archive-row">
                  <ChatStatusIcon status={chat.status} />
                  <span class="archive-name" title={chat.title}>
                    {chat.title}
                  </span>
                  {actions({ kind: "chat", id: chat.id, name: chat.title })}
                </li>
              ))}
            </ul>
          </section>
        </>
      )}
    </DialogFrame>
  );
}
