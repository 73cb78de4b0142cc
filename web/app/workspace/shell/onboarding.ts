/** Whether the desktop's first-run greeting is due, kept apart from the greeting's own code. */
import { readStorage, removeStorage, writeStorage } from "../../../lib/storage/storage.ts";
import { ONBOARDED_KEY } from "../../../lib/storage/keys.ts";

/** Set to "true" once the user has left the welcome screen. */

/** Whether the welcome screen is due: anything but a stored "true" (an unreadable store included). */
export function welcomeDue(): boolean {
  return readStorage(ONBOARDED_KEY) !== "true";
}

export function markOnboarded(): void {
  writeStorage(ONBOARDED_KEY, "true");
}

export function forgetOnboarding(): void {
  removeStorage(ONBOARDED_KEY);
}
