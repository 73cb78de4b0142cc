/**
 * The chat's system notices ("Task started", "Task failed: …") kept as a dictionary key with its
 * values rather than as finished text, so that a notice already in the chat, stored ones too,
 * reads in the language the person switches to. The finished text is still kept in `content`:
 * older versions and anything else that reads the stored chat go on showing it, and notices
 * stored before keys were kept show that text as they always did.
 */
import { locale, t, type DictKey } from "../../../lib/i18n/index.ts";
import { ru } from "../../../lib/i18n/index.ts";
import type { ChatMessage } from "./types.ts";

/** A value filled into a notice: a datum as it is (a title, a file name), or a text of its own. */
export type NoticeValue = string | number | NoticeText;

export interface NoticeText {
  /** A sign in front of the sentence ("⚠", "✅"), the same in every language. */
  icon?: string;
  key: DictKey;
  values?: Readonly<Record<string, NoticeValue>>;
  /** Said after the sentence as it is (a file name after "File updated:"). */
  tail?: string;
}

const isKey = (value: unknown): value is DictKey => typeof value === "string" && Object.prototype.hasOwnProperty.call(ru, value);

/** A notice read back from storage can be anything: only a well-formed one is rendered by key. */
export function isNoticeText(value: unknown, depth = 0): value is NoticeText {
  if (value === null || typeof value !== "object" || Array.isArray(value) || depth > 3) return false;
  const notice = value as Record<string, unknown>;
  if (!isKey(notice.key)) return false;
  if (notice.icon !== undefined && typeof notice.icon !== "string") return false;
  if (notice.tail !== undefined && typeof notice.tail !== "string") return false;
  if (notice.values === undefined) return true;
  if (notice.values === null || typeof notice.values !== "object" || Array.isArray(notice.values)) return false;
  return Object.values(notice.values).every((v) => typeof v === "string" || typeof v === "number" || isNoticeText(v, depth + 1));
}

/** The notice in the current language. */
export function noticeString(notice: NoticeText): string {
  const values = notice.values
    ? Object.fromEntries(Object.entries(notice.values).map(([name, value]) => [name, typeof value === "object" ? noticeString(value) : value]))
    : undefined;
  return (notice.icon ? notice.icon + " " : "") + t(notice.key, values) + (notice.tail ?? "");
}

/** A system message saying `notice`, with its text in the current language. */
export function noticeMessage(notice: NoticeText): ChatMessage {
  return { role: "system", content: noticeString(notice), notice };
}

// The shown copy of each notice per language, so that a list drawn again keeps its messages'
// identities and only a change of language makes new ones.
const shownCopies = new WeakMap<ChatMessage, { language: string; message: ChatMessage }>();

/**
 * The messages as they are to be shown: notices kept by key are written in the current
 * language; everything else, plain stored notices included, stays as it is.
 */
export function inCurrentLanguage(messages: ChatMessage[]): ChatMessage[] {
  if (!messages.some((m) => m.notice !== undefined)) return messages;
  const language = locale.value;
  return messages.map((message) => {
    if (message.notice === undefined || !isNoticeText(message.notice)) return message;
    const kept = shownCopies.get(message);
    if (kept && kept.language === language) return kept.message;
    const content = noticeString(message.notice);
    const shown = content === message.content ? message : { ...message, content };
    shownCopies.set(message, { language, message: shown });
    return shown;
  });
}
