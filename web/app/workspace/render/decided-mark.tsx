/**
 * What became of a request for the person's consent, in place of its buttons: "Approved at
 * 14:02", "Rejected at 14:02", with the date as well when it was not today. The time is written
 * when drawn, so a language switch rewrites it.
 */
import { CircleCheck, CircleX, Clock } from "lucide-preact";
import type { DecidedRequest } from "../chat/types.ts";
import { t } from "../../../lib/i18n/index.ts";
import { formatDate, formatTime } from "../../../lib/format.ts";

const LOOKS = {
  approved: { Icon: CircleCheck, word: "renderDecidedApproved", tone: "rd-decided-approved" },
  rejected: { Icon: CircleX, word: "renderDecidedRejected", tone: "rd-decided-rejected" },
  expired: { Icon: Clock, word: "renderDecidedExpired", tone: "rd-decided-expired" },
} as const;

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** The outcome's sentence; only the outcome when the time is unknown or unreadable, "" for an unknown outcome. */
export function decidedText(decided: DecidedRequest, now: Date = new Date()): string {
  const look = LOOKS[decided.decision];
  if (!look) return "";
  const what = t(look.word);
  const at = new Date(decided.at);
  if (decided.at === "" || Number.isNaN(at.getTime())) return what;
  if (sameDay(at, now)) return t("renderDecidedAt", { what, time: formatTime(at) });
  return t("renderDecidedOn", { what, date: formatDate(at), time: formatTime(at) });
}

export function DecidedMark({ decided }: { decided: DecidedRequest }) {
  // Stored chats are outside data: an unknown outcome is drawn as nothing rather than as a guess.
  const look = LOOKS[decided.decision];
  if (!look) return null;
  const readable = decided.at !== "" && !Number.isNaN(new Date(decided.at).getTime());
  return (
    <p class={"rd-decided " + look.tone}>
      <look.Icon size={15} aria-hidden="true" />
      {readable ? <time dateTime={decided.at}>{decidedText(decided)}</time> : <span>{decidedText(decided)}</span>}
    </p>
  );
}
