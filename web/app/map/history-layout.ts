import type { ArchitectureSnapshot } from "@quorix/protocol";
import { hash32, mulberry32 } from "./hash.ts";
import { lineXAt, pair, type Point } from "./geometry.ts";
import type { MapLayout, MapLeaf } from "./layout-types.ts";

const STEM_POINTS = 15;
const MAX_COMMITS = 12;
const LABEL_MAX = 36;

/** A commit message short enough to sit beside its leaf. */
function shortLabel(message: string): string {
  return message.length > LABEL_MAX ? message.slice(0, LABEL_MAX - 1) + "…" : message;
}

/** The history: a thin stem with the latest commits as leaves, alternating right and left, newest at the bottom. */
export function historyLayout(snapshot: ArchitectureSnapshot): MapLayout {
  const events = Array.isArray(snapshot.events) ? snapshot.events : [];
  const random = mulberry32(hash32(snapshot.project + "|history|" + (events[0]?.sha ?? "")));

  const stem: Point[] = [];
  for (let i = 0; i < STEM_POINTS; i++) {
    const t = i / (STEM_POINTS - 1);
    stem.push({ x: 300.8 + (18 * random() - 9), y: 690 - 583.6 * t });
  }

  const shown = events.slice(0, MAX_COMMITS);
  const count = shown.length;
  // Few commits grow slowly; forty or more at the quickest pace.
  const step = 90 + 170 * (1 - Math.min(Math.max(events.length, 1), 40) / 40);
  const leaves: MapLeaf[] = shown.map((event, j) => {
    const a = 674 - 551.6 * (count === 1 ? 0.5 : j / (count - 1));
    const side = j % 2 === 0 ? 1 : -1;
    const message = String(event.message ?? "");
    return {
      x: lineXAt(stem, a) + 7 * side,
      y: a,
      angle: (side > 0 ? -52 : -128) + (14 * random() - 7),
      length: 28 + 14 * random(),
      width: 5.5 + 2.5 * random(),
      status: j === 0 ? "progress" : "done",
      delay: Math.round(420 + j * step * 1.15),
      path: event.sha,
      name: message,
      size: 0,
      label: shortLabel(message),
      sub: event.sha + (event.date ? " · " + event.date : ""),
      side,
    };
  });

  return { mode: "history", trunk: "M " + stem.map(pair).join(" L "), core: null, branches: [], leaves };
}
