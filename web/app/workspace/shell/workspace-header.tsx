/**
 * The workspace's top bar: the sidebar toggle, the projects menu, and on the right the
 * map, the user's name, the plan chip, logout, the language switch and the light/dark button.
 */
import { ChevronDown, Folder, LogOut, Menu, Moon, Sun, Network } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import { planNameOf } from "../../../lib/plan-name.ts";
import { displayNameOf } from "../../../lib/display-name.ts";
import { isDark, setTheme } from "../../../lib/theme.ts";
import { LanguageSwitch } from "../../../components/language-switch.tsx";
import { ProjectsMenu } from "../projects/projects-menu.tsx";
import { SIDEBAR_ID } from "../projects/sidebar-drawer.ts";
import type { WorkspaceController } from "./workspace-controller.ts";

/** The plan chip's text: the plan's name, marked when the limits are used up; `plan` without a summary. */
export function planChipText(limits: { plan_code?: string; limits_exhausted?: boolean } | null): string {
  if (!limits) return t("plan");
  return planNameOf(limits.plan_code) + (limits.limits_exhausted === true ? " ⚠" : "");
}

export function WorkspaceHeader(props: { controller: WorkspaceController }) {
  const { state, projects, desktop } = props.controller;
  const current = projects.current.value;
  const dark = isDark.value;
  const name = desktop ? displayNameOf(state.user.value, "") : "";
  const menuOpen = state.dialogs.projectsMenu.value;
  return (
    <header class="ws-header" aria-label={t("wsHeader")}>
      <div class="ws-header-left">
        <button
          type="button"
          class="ws-icon-btn ws-sidebar-toggle"
          aria-label={t("sidebarToggle")}
          title={t("sidebarToggle")}
          aria-expanded={state.sidebarShown.value}
          aria-controls={SIDEBAR_ID}
          onClick={() => (state.sidebarShown.value = !state.sidebarShown.value)}
        >
          <Menu size={18} aria-hidden />
        </button>
        <div class="ws-projects-anchor">
          <button
            type="button"
            class="ws-projects-btn"
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            onClick={() => (state.dialogs.projectsMenu.value = !menuOpen)}
          >
            <Folder size={16} aria-hidden />
            <span class="ws-projects-name">{current ? current.name : t("noProjects")}</span>
            <ChevronDown size={14} aria-hidden />
          </button>
          {menuOpen && (
            <ProjectsMenu
              projects={projects.projects.value}
              currentId={projects.currentId.value}
              onPick={(project) => {
                projects.setCurrent(project);
                state.dialogs.projectsMenu.value = false;
              }}
              onNewProject={() => {
                state.dialogs.projectsMenu.value = false;
                state.dialogs.newProject.value = true;
              }}
              onClose={() => (state.dialogs.projectsMenu.value = false)}
            />
          )}
        </div>
      </div>
      <div class="ws-header-right">
        <button
          type="button"
          class="ws-icon-btn"
          aria-label={t("treeTitle")}
          title={t("treeTitle")}
          onClick={() => props.controller.navigate("/map")}
        >
          <Network size={18} aria-hidden />
        </button>
        {name !== "" && <span class="ws-user-name">{name}</span>}
        <button
          type="button"
          class="ws-plan-chip"
          title={t("planChipTitle")}
          // The visible plan code starts the name, so speech input can say what it sees.
          aria-label={planChipText(state.limits.value) + " — " + t("planChipTitle")}
          onClick={() => (state.dialogs.limits.value = true)}
        >
          {planChipText(state.limits.value)}
        </button>
        <button
          type="button"
          class="ws-icon-btn"
          aria-label={t("logoutBtn")}
          title={t("logoutBtn")}
          onClick={() => props.controller.logout()}
        >
          <LogOut size={18} aria-hidden />
        </button>
        <LanguageSwitch class="ws-lang" />
        <button
          type="button"
          class="ws-icon-btn"
          aria-label={t("themeToggle")}
          title={t("themeToggle")}
          onClick={() => setTheme(dark ? "light" : "dark")}
        >
          {dark ? <Sun size={18} aria-hidden /> : <Moon size={18} aria-hidden />}
        </button>
      </div>
    </header>
  );
}
