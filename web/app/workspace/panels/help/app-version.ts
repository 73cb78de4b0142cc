/** The application's version for the help panel's footer: the host's own, else the built-in one. */
import { appVersion } from "../../../../lib/desktop.ts";

/** The version this interface was released as; shown outside the host or when the host cannot say. */
export const BUILT_IN_VERSION = "0.9.36";

export async function applicationVersion(): Promise<string> {
  try {
    const version = await appVersion();
    return typeof version === "string" && version.trim() !== "" ? version.trim() : BUILT_IN_VERSION;
  } catch {
    return BUILT_IN_VERSION;
  }
}
