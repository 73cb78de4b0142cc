/**
 * Wire types of the QUORIX service interface.
 *
 * This module is shared by the pages (`web/lib/api.ts`, `web/lib/agent.ts`, ...) and by the
 * reference service (`service/`), so that client and server cannot drift apart. It holds
 * type-only exports: no runtime code and no imports. Field names are the server's snake-case
 * names exactly as they travel in JSON. Exports are only ever added, never renamed.
 */

// ---------------------------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------------------------

/** The exhausted-limits object carried as `detail` of a 429 answer. */
export interface LimitsExhaustedDetail {
  code: "limits_exhausted";
  /** ISO date-time of the next window reset. */
  reset_at: string;
  /** Which window ran out ("short", "week" or "month"). */
  window?: "short" | "week" | "month";
}

/** Body of every non-2xx answer: `detail` is a message, an error code, or an object. */
export interface ErrorBody {
  detail: string | LimitsExhaustedDetail | Record<string, unknown> | unknown[];
}

/** Error codes that travel as a text `detail`. */
export type ServiceErrorCode =
  | "unauthorized"
  | "not_found"
  | "code_invalid"
  | "code_expired"
  | "too_many_attempts"
  | "rate_limited"
  | "resend_too_early"
  | "mail_unavailable"
  | "device_code_expired"
  | "invalid_credentials"
  | "email_not_verified"
  | "email_taken"
  | "file_too_large"
  | "payload_too_large"
  | "invalid_json"
  | "already_verified"
  | "already_decided"
  | "approval_expired"
  | "method_not_allowed"
  | "unsupported_media_type"
  | "upgrade_required"
  | "invalid_host"
  | "internal_error";

// ---------------------------------------------------------------------------------------------
// Accounts
// ---------------------------------------------------------------------------------------------

export type Locale = "ru" | "en";
export type Theme = "dark" | "light" | "system";
export type Accent = "sky" | "indigo" | "green" | "amber" | "rose";

/** GET `/auth/me`. */
export interface AuthMe {
  id: string;
  email: string;
  display_name: string;
  plan_code: string;
  referral_credits: number;
  locale: Locale;
  theme: Theme;
  accent: Accent;
  created_at: string;
}

/** PATCH `/auth/me` body: any subset. */
export interface AuthMePatch {
  display_name?: string;
  locale?: Locale;
  theme?: Theme;
  accent?: Accent;
}

/** Answer of every successful sign-in (`/auth/login`, `/auth/code/verify`, device poll). */
export interface AuthTokenAnswer {
  access_token: string;
  token_type: "bearer";
}

export interface LoginBody {
  email: string;
  password: string;
}

export interface CodeRequestBody {
  email: string;
  locale?: Locale;
}

export interface CodeVerifyBody {
  email: string;
  code: string;
}

export interface RegisterBody {
  email: string;
  password: string;
  locale?: Locale;
  display_name: string;
  ref?: string;
}

/** POST `/auth/register`. */
export interface RegisterAnswer {
  email_sent: boolean;
}

/** Answer of the simple acknowledgements (`/auth/verify`, `/auth/resend`, code request, ...). */
export interface OkAnswer {
  ok: true;
}

/** POST `/auth/device/start`. */
export interface DeviceStartAnswer {
  device_code: string;
  user_code: string;
  /** The page that approves this code ("/auth/device?uc=…" on the service origin). */
  verify_url: string;
  /** Seconds between polls. */
  interval: number;
  /** Seconds until the grant expires. */
  expires_in: number;
}

export type DevicePollStatus = "pending" | "authorized" | "denied";

/** POST `/auth/device/poll`; `access_token` only with "authorized". */
export interface DevicePollAnswer {
  status: DevicePollStatus;
  access_token?: string;
  token_type?: "bearer";
}

export type DeviceDecision = "authorize" | "deny";

/** POST `/auth/ws-ticket`. */
export interface WsTicketAnswer {
  ticket: string;
  /** Seconds the ticket stays valid. */
  expires_in: number;
}

// ---------------------------------------------------------------------------------------------
// Projects
// ---------------------------------------------------------------------------------------------

/** An element of GET `/projects`. */
export interface Project {
  id: string;
  name: string;
  /** A local absolute folder when `local`, else a server path under "/workspace/". */
  project_dir: string;
  /** What the user picked when creating it; may be empty. */
  folder_path: string;
  created_at: string;
  local: boolean;
  archived: boolean;
  /** The preset the project was made from, or null. */
  preset_slug: string | null;
}

export interface ProjectCreateBody {
  name: string;
  folder_path?: string;
  local?: boolean;
}

export interface ProjectFromPresetBody {
  preset_slug: string;
  name?: string;
}

/** Answer of POST `/projects` and `/projects/from-preset`. */
export interface ProjectCreateAnswer {
  project_id: string;
  name: string;
  project_dir: string;
}

/** An element of GET `/presets`. */
export interface Preset {
  slug: string;
  name_ru: string;
  name_en: string;
  /** The description in Russian, the service's first language. */
  description: string;
  /** The description in English; an older service may not send it. */
  description_en?: string;
  files_count: number;
}

/** POST `/projects/bulk-delete`. */
export interface BulkDeleteBody {
  project_ids: string[];
  chat_ids: string[];
  with_chats: boolean;
}

export interface BulkDeleteAnswer {
  deleted_projects: number;
  deleted_chats: number;
}

// ---------------------------------------------------------------------------------------------
// Tasks
// ---------------------------------------------------------------------------------------------

export type TaskStatus =
  | "queued"
  | "scheduled"
  | "running"
  | "paused_user"
  | "paused_limit"
  | "done"
  | "failed"
  | "cancelled";

/** Statuses that end a task. */
export type FinalTaskStatus = "done" | "failed" | "cancelled";

export type TaskExecution = "local" | "server";
export type ExecutionOs = "windows" | "macos" | "linux";

/** A server task; the chat calls it a chat. */
export interface Task {
  id: string;
  title: string;
  status: TaskStatus;
  created_at: string;
  updated_at: string;
  project_id: string | null;
  project_dir: string | null;
  project_name: string | null;
  archived: boolean;
  last_error: string | null;
  failure_reason: string | null;
  prompt: string;
  execution: TaskExecution;
  execution_os: ExecutionOs | null;
  auto_exec: boolean;
  auto_resume: boolean;
  model: string | null;
  /** The catalogue agent the person chose for the task's work; null lets the service pick. */
  agent?: string | null;
}

/** POST `/tasks`. */
export interface CreateTaskBody {
  title: string;
  prompt: string;
  auto_resume?: boolean;
  project_name?: string | null;
  project_id?: string | null;
  project_dir?: string | null;
  execution?: TaskExecution;
  execution_os?: ExecutionOs;
  auto_exec?: boolean;
  model?: string;
  /** An agent id of GET `/agents`; left out, the service picks the agents itself. */
  agent?: string;
}

/** PATCH `/tasks/{id}`. */
export interface TaskPatchBody {
  title: string;
}

/** Event kinds the chat reads and the timeline kinds. */
export type TaskEventKind =
  | "task_started"
  | "model_routed"
  | "agent_called"
  | "plan_ready"
  | "step_status"
  | "agent_retry"
  | "problem_detected"
  | "command_executed"
  | "command_result"
  | "local_job_created"
  | "local_job_result"
  | "approval_requested"
  | "approval_decided"
  | "patch_applied"
  | "step_summary"
  | "task_report"
  | "task_completed"
  | "task_done"
  | "task_paused_limit"
  | "task_resumed"
  | "task_failed"
  | "task_cancelled"
  | "user_message";

/** An element of GET `/tasks/{id}/events`, oldest first. */
export interface TaskEvent {
  /** Sequence number within the task, from 1. */
  seq: number;
  kind: TaskEventKind | string;
  data: Record<string, unknown>;
  /** ISO date-time. */
  ts: string;
}

export type StepStatus = "planning" | "thinking" | "editing" | "running_command";

/** Typed `data` of the event kinds the chat reads. */
export interface StepStatusData {
  status: StepStatus | string;
  step?: number;
  files?: string[];
  cmd?: string;
}
export interface AgentRetryData {
  reason: "truncated" | "empty_response" | string;
  attempt?: number;
}
export interface LocalJobCreatedData {
  job_id: string;
  type: LocalJobType;
  cmd?: string[] | string;
  files?: string[];
}
export interface ApprovalRequestedData {
  approval_id: string;
  reason: string;
  agent: string;
}
export interface CommandResultData {
  cmd: string[] | string;
  executor: "local" | "server";
  exit_code: number | null;
  stdout: string;
  stderr: string;
  duration_ms?: number;
}
export interface PatchResult {
  path: string;
  ok: boolean;
  error?: string;
}
export interface PatchAppliedData {
  results: PatchResult[];
}
export interface PlanEntry {
  name: string;
  detail?: string;
}
export interface PlanReadyData {
  plan: Array<string | PlanEntry>;
}
export interface ProblemDetectedData {
  problem: "invalid_json" | "empty_response" | string;
  attempt?: number;
}
export interface StepSummaryData {
  summary: string;
  step?: number;
}
export interface TaskReportData {
  text: string;
  model: string;
  duration_ms: number;
}

/** One JSON text frame of the task stream `/ws/tasks/{id}`. */
export type TaskStreamKind =
  | "agent.token"
  | "agent.reasoning"
  | "agent_retry"
  | "problem_detected"
  | "step_done"
  | "task_report"
  | "task_done";

export interface TaskStreamMessage {
  kind: TaskStreamKind | string;
  data: Record<string, unknown>;
}

/** GET `/tasks/{id}/diagnosis`; every field may be missing. */
export interface TaskDiagnosis {
  status?: TaskStatus;
  stop_reason?: string;
  stop_reason_detail?: {
    decision_reason?: string;
    command?: string;
    exit_code?: number | null;
    retries_used?: number;
    stderr_first_1kb?: string;
  };
  verification?: {
    command?: string;
    passed?: boolean;
    exit_code?: number | null;
  };
  doom_loop_hits?: number;
  finish_summary?: string;
  calls?: {
    total?: number;
    empty?: number;
    reasoning_tokens?: number;
  };
}

/** GET `/tasks/{id}/export`. */
export interface TaskExport {
  markdown: string;
  filename: string;
}

// ---------------------------------------------------------------------------------------------
// Chat
// ---------------------------------------------------------------------------------------------

/** POST `/chat`. */
export interface ChatBody {
  task_id?: string | null;
  content: string;
  language?: Locale;
  model?: string;
}

/** Answer of POST `/chat`. */
export interface ChatReply {
  content: string;
  model: string;
  fallback_model: string | null;
  tokens: number;
  cost_minor: number;
}

/** An element of GET `/chat/{task_id}`: the server shape of a chat message. */
export interface ServerChatMessage {
  role: "user" | "assistant" | "system";
  content: string;
  created_at?: string;
}

/** POST `/upload`. */
export interface UploadBody {
  filename: string;
  data_b64: string;
  dir?: string;
}

export interface UploadAnswer {
  path: string;
  size: number;
}

// ---------------------------------------------------------------------------------------------
// Approvals
// ---------------------------------------------------------------------------------------------

export type ApprovalStatus = "pending" | "approved" | "rejected" | "expired";
export type ApprovalDecision = "approved" | "rejected";

export interface ApprovalFile {
  path: string;
  content?: string;
  diff?: string;
}

/** An element of GET `/approvals` (pending ones, optionally `?task_id=`). */
export interface Approval {
  id: string;
  task_id: string;
  reason: string;
  agent: string;
  status: ApprovalStatus;
  payload: { files: ApprovalFile[]; [key: string]: unknown };
  created_at: string;
}

export interface ApprovalDecideBody {
  decision: ApprovalDecision;
}

// ---------------------------------------------------------------------------------------------
// Local jobs
// ---------------------------------------------------------------------------------------------

export type LocalJobType = "write_patch" | "run_command";
export type LocalJobStatus =
  | "pending"
  | "accepted"
  | "cancel_requested"
  | "cancelled"
  | "done"
  | "failed";

export interface LocalJobFile {
  path: string;
  content: string;
  append?: boolean;
}

export interface WritePatchPayload {
  files: LocalJobFile[];
}

export interface RunCommandPayload {
  cmd: string[] | string;
}

/** An element of GET `/local/jobs?task_id=`. */
export interface LocalJob {
  id: string;
  task_id: string;
  type: LocalJobType;
  status: LocalJobStatus;
  created_at: string;
  payload: WritePatchPayload | RunCommandPayload;
}

/** GET `/local/jobs/{id}`: the job with its posted result (null until one arrives). */
export interface LocalJobDetail extends LocalJob {
  result: LocalJobResult | null;
}

/** Answer of POST `/local/jobs/{id}/result`; `duplicate` when the job already had its result. */
export interface LocalJobResultAnswer {
  ok: true;
  duplicate: boolean;
  job_status: LocalJobStatus;
}

/** POST `/local/jobs/{id}/result` body. */
export interface LocalJobResult {
  ok: boolean;
  error?: string;
  status?: string;
  exit_code?: number | null;
  stdout?: string;
  stderr?: string;
  shell?: "cmd" | "sh";
  files?: PatchResult[];
}

/** POST `/local/jobs/{id}/accept`. */
export interface LocalJobAcceptAnswer {
  ok: boolean;
  duplicate: boolean;
  cancel_requested: boolean;
}

/** POST `/local/jobs/{id}/cancel`. */
export interface LocalJobCancelAnswer {
  job_status: LocalJobStatus;
}

// ---------------------------------------------------------------------------------------------
// Models and limits
// ---------------------------------------------------------------------------------------------

/** One agent of the catalogue, as GET `/agents` lists it. */
export interface AgentInfo {
  id: string;
  name_ru: string;
  name_en: string;
  desc_ru: string;
  desc_en: string;
  category: string;
  category_ru: string;
  tier: "deep" | "fast";
}

export interface ModelInfo {
  id: string;
  name: string;
}

export interface ModelLevel {
  id: string;
  name_ru: string;
  name_en: string;
  hint_ru: string;
  hint_en: string;
}

/** GET `/llm/models`. */
export interface ModelCatalogue {
  defaults: ModelInfo[];
  available: ModelInfo[];
  levels: ModelLevel[];
}

/** GET `/limits/me`. */
export interface LimitsInfo {
  plan_code: string;
  limits_exhausted: boolean;
  /** Length of the short window in hours; 0 means a day. */
  window_hours: number;
  next_reset: string;
  pct_left: { short: number; week: number; month: number };
  tokens_used: number;
  tokens_limit: number;
  tokens_used_week: number;
  tokens_limit_week: number;
  tokens_used_month: number;
  tokens_limit_month: number;
  paused_tasks: number;
}

// ---------------------------------------------------------------------------------------------
// Integrations
// ---------------------------------------------------------------------------------------------

export type IntegrationKind = "skills" | "mcp" | "rpc";

export interface IntegrationRecord {
  value: unknown;
  updated_at: string | null;
}

// ---------------------------------------------------------------------------------------------
// Project map
// ---------------------------------------------------------------------------------------------

/** A file's state on the project map; folders carry the busiest state of what they hold. */
export type ArchStatus = "done" | "progress" | "planned";

/** One folder or file of GET `/projects/{id}/architecture`; `path` is from the project root with "/". */
export interface ArchNode {
  name: string;
  path: string;
  type: "dir" | "file";
  status?: ArchStatus;
  /** Bytes (a folder: the sum of what the tree keeps of it). */
  size: number;
  /** Present on every node; empty for files. */
  children: ArchNode[];
}

/** A commit of the project, newest first as the server lists them. */
export interface ArchCommit {
  sha: string;
  message: string;
  /** ISO date-time, or empty. */
  date: string;
}

/** The answer of GET `/projects/{id}/architecture[?refresh=true]`. */
export interface ArchitectureSnapshot {
  project: string;
  branch: string;
  commit: string;
  tree: ArchNode;
  events: ArchCommit[];
  stats: { files: number; dirs: number; truncated: boolean };
  /** The seed of the drawing and the title of the task the tree grew from. */
  meta?: { seed: string; seed_title: string };
}

/** An element of GET `/projects/{id}/activity`. */
export interface ActivityEvent {
  id: number;
  kind: string;
  text?: string;
  title: string;
  created_at: string;
}

/** The answer of GET `/projects/{id}/activity?since_id=`: the events after the cursor and the new cursor. */
export interface ActivityAnswer {
  events: ActivityEvent[];
  last_id: number;
}

// ---------------------------------------------------------------------------------------------
// Development helpers (reference service with `--dev`)
// ---------------------------------------------------------------------------------------------

/** An element of GET `/dev/mailbox?email=`, newest last. */
export interface DevMail {
  email: string;
  subject: string;
  purpose: "register" | "login";
  code: string;
  ts: string;
}
