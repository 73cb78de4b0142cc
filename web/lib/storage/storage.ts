/**
 * UI storage: the only way page code touches localStorage and sessionStorage.
 *
 * Storage can be missing or blocked (private windows, disabled cookies, quota), and a page
 * must keep working then: reads behave as if nothing were stored and writes are dropped
 * without a message. Keys are used as given; every key is named in keys.ts beside this file.
 */

type Scope = "local" | "session";

function area(scope: Scope): Storage | null {
  try {
    // Touching the property itself can throw when storage is blocked.
    const store = scope === "local" ? globalThis.localStorage : globalThis.sessionStorage;
    return store ?? null;
  } catch {
    return null;
  }
}

function read(scope: Scope, key: string): string | null {
  try {
    return area(scope)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(scope: Scope, key: string, value: string): void {
  try {
    area(scope)?.setItem(key, value);
  } catch {
    // Blocked or full storage: the value simply is not kept.
  }
}

function remove(scope: Scope, key: string): void {
  try {
    area(scope)?.removeItem(key);
  } catch {
    // Nothing to undo when storage is unavailable.
  }
}

/** The stored value under `key`, or null when absent or when storage cannot be read. */
export function readStorage(key: string): string | null {
  return read("local", key);
}

export function writeStorage(key: string, value: string): void {
  write("local", key, value);
}

export function removeStorage(key: string): void {
  remove("local", key);
}

/** Session-scoped twin of `readStorage` (lives as long as the browsing session). */
export function readSession(key: string): string | null {
  return read("session", key);
}

export function writeSession(key: string, value: string): void {
  write("session", key, value);
}

export function removeSession(key: string): void {
  remove("session", key);
}

/** Reads a stored JSON array; anything unreadable or not an array reads as empty. */
export function readStorageList(key: string): unknown[] {
  const raw = readStorage(key);
  if (raw === null) return [];
  try {
    const parsed: unknown = JSON.parse(raw);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

/**
 * Removes every stored key that begins with one of `prefixes` (a person's chats at sign-out,
 * whatever projects they were kept for).
 */
export function removeStorageByPrefix(prefixes: readonly string[]): void {
  const store = area("local");
  if (store === null) return;
  try {
    const doomed: string[] = [];
    for (let i = 0; i < store.length; i++) {
      const key = store.key(i);
      if (key !== null && prefixes.some((prefix) => key.startsWith(prefix))) doomed.push(key);
    }
    for (const key of doomed) store.removeItem(key);
  } catch {
    // Storage that cannot be listed holds nothing this page could read back either.
  }
}
