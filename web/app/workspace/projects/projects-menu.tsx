/** The header's list of projects: pick one to make it current, or start a new one. */
import { Plus } from "lucide-preact";
import { useEffect, useRef } from "preact/hooks";
import { t } from "../../../lib/i18n/index.ts";
import type { ProjectItem } from "./projects-store.ts";

export interface ProjectsMenuProps {
  projects: readonly ProjectItem[];
  currentId: string | null;
  onPick: (project: ProjectItem) => void;
  onNewProject: () => void;
  onClose: () => void;
}

export function ProjectsMenu(props: ProjectsMenuProps) {
  const box = useRef<HTMLDivElement>(null);
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;
  useEffect(() => {
    // A click anywhere outside the menu (its own toggle included) closes it.
    const onDown = (event: PointerEvent) => {
      const anchor = box.current?.parentElement;
      if (anchor && event.target instanceof Node && !anchor.contains(event.target)) onClose.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose.current();
    };
    document.addEventListener("pointerdown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, []);
  return (
    <div class="ws-projects-menu" ref={box} role="menu" aria-label={t("projectsMenu")}>
      <div class="ws-menu-heading">{t("projectsMenu")}</div>
      {props.projects.length === 0 && <div class="ws-menu-empty">{t("noProjects")}</div>}
      <div class="ws-menu-list">
        {props.projects.map((project) => (
          <button
            key={project.id}
            type="button"
            role="menuitem"
            class={"ws-menu-project" + (project.id === props.currentId ? " ws-current" : "")}
            onClick={() => props.onPick(project)}
          >
            <span class="ws-menu-project-name">{project.name}</span>
            <span class="ws-menu-project-dir">{project.project_dir}</span>
          </button>
        ))}
      </div>
      <div class="ws-menu-divider" />
      <button type="button" role="menuitem" class="ws-menu-new" onClick={props.onNewProject}>
        <Plus size={14} aria-hidden /> {t("newProject")}
      </button>
    </div>
  );
}
