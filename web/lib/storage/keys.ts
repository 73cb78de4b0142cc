/**
 * Every name the interface keeps in the browser's storage, in one place: two files that meet
 * through a key (the chat and the bulk delete, the chat and the model picker) cannot spell it
 * differently, and signing out can find everything personal. Keys of one project, task or size
 * are a prefix followed by its id.
 */

// Local storage: kept across visits.
export const TOKEN_KEY = "quorix_token";
export const LOCALE_KEY = "quorix_locale";
export const THEME_KEY = "quorix_theme";
export const ACCENT_KEY = "quorix_accent";
export const ONBOARDED_KEY = "quorix_onboarded";
export const CURRENT_PROJECT_KEY = "quorix_project_id";
/** The project list last seen, with the session it belongs to, for a quick first paint. */
export const LAST_PROJECTS_KEY = "quorix_last_projects";
/** The model level the next request goes to; the chat reads it, the model picker writes it. */
export const MODEL_LEVEL_KEY = "quorix_ai_level";
export const RECENT_MODELS_KEY = "quorix_models_recent";
export const AGENT_KEY = "quorix_agent";
export const AUTO_EXEC_KEY = "quorix_auto_exec";
export const EDITOR_DOCKED_KEY = "quorix_editor_docked";
/** The chat of a project: its messages, its task and the unsent draft. */
export const CHAT_HISTORY_PREFIX = "quorix_chat_history_";
export const CHAT_TASK_PREFIX = "quorix_chat_task_";
export const CHAT_DRAFT_PREFIX = "quorix_chat_draft_";
/** Whether a project's questions go to its knowledge base (the bare name: no project chosen). */
export const KNOWLEDGE_MODE_KEY = "quorix_rag_mode";
/** The changes applied from the chat, per project, with the files' texts. */
export const APPLIED_LOG_PREFIX = "quorix_applied_";
export const LEFT_OUT_FILES_PREFIX = "quorix_left_out_";
export const EDITOR_TABS_PREFIX = "quorix_editor_tabs_";
export const EDITOR_DRAFTS_PREFIX = "quorix_editor_drafts_";
/** The docked editor's share of the window, per size class. */
export const EDITOR_SPLIT_PREFIX = "quorix_editor_split_";

// Session storage: this tab only.
export const SESSION_ENDED_KEY = "quorix_session_ended";
/** The address a registration in this tab has just confirmed, for sign-in to start with. */
export const SIGNED_UP_EMAIL_KEY = "quorix_signed_up_email";
export const OPEN_PANEL_KEY = "quorix_open_panel";
export const EDITOR_DOCK_OPEN_KEY = "quorix_editor_dock_open";
export const MAP_OPEN_FILE_KEY = "quorix_map_open_file";
export const CSS_HEAL_FLAG = "quorix_css_heal";

/**
 * What signing out forgets on this computer: the chats, their tasks and drafts, the knowledge
 * choice, the current project and the applied changes (which hold the files' texts).
 */
export const PERSONAL_PREFIXES = [CHAT_HISTORY_PREFIX, CHAT_TASK_PREFIX, CHAT_DRAFT_PREFIX, KNOWLEDGE_MODE_KEY, CURRENT_PROJECT_KEY, APPLIED_LOG_PREFIX];
