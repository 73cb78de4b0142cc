import type { LocalJobResult } from "@quorix/protocol";

/**
 * True when the person refused to let the command run. Clients say exactly "command not
 * approved"; older ones reported "requires approval: " and the command, which also meant that
 * nothing ran.
 */
export function isRefusedCommand(result: LocalJobResult): boolean {
  if (result.ok) return false;
  const error = (result.error ?? "").trim();
  return error === "command not approved" || error.startsWith("requires approval");
}
