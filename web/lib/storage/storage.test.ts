import { afterEach, describe, expect, it, vi } from "vitest";
import {
  readSession,
  readStorage,
  readStorageList,
  removeSession,
  removeStorage,
  writeSession,
  writeStorage,
} from "./storage";

/** A Storage whose every call fails the way a blocked or full browser storage does. */
function blockedStorage(): Storage {
  const fail = () => {
    throw new DOMException("blocked", "SecurityError");
  };
  return { getItem: fail, setItem: fail, removeItem: fail, clear: fail, key: fail, length: 0 } as Storage;
}

const realDescriptors = {
  localStorage: Object.getOwnPropertyDescriptor(globalThis, "localStorage"),
  sessionStorage: Object.getOwnPropertyDescriptor(globalThis, "sessionStorage"),
};

afterEach(() => {
  vi.unstubAllGlobals();
  for (const [name, desc] of Object.entries(realDescriptors)) {
    if (desc) Object.defineProperty(globalThis, name, desc);
  }
  globalThis.localStorage.clear();
  globalThis.sessionStorage.clear();
});

const scopes = [
  { name: "localStorage", read: readStorage, write: writeStorage, remove: removeStorage, other: "sessionStorage" },
  { name: "sessionStorage", read: readSession, write: writeSession, remove: removeSession, other: "localStorage" },
] as const;

describe("UI storage", () => {
  it.each(scopes)("$name: writes, reads back and removes in its own area only", ({ name, other, read, write, remove }) => {
    expect(read("quorix_x")).toBeNull();
    write("quorix_x", "1");
    expect(read("quorix_x")).toBe("1");
    expect(globalThis[name].getItem("quorix_x")).toBe("1");
    expect(globalThis[other].getItem("quorix_x")).toBeNull();
    remove("quorix_x");
    expect(read("quorix_x")).toBeNull();
  });

  it.each(scopes)("$name: blocked storage reads as empty and drops writes silently", ({ name, read, write, remove }) => {
    vi.stubGlobal(name, blockedStorage());
    expect(() => write("quorix_x", "1")).not.toThrow();
    expect(read("quorix_x")).toBeNull();
    expect(() => remove("quorix_x")).not.toThrow();
  });

  it.each(scopes)("$name: storage whose property access throws reads as empty", ({ name, read, write }) => {
    Object.defineProperty(globalThis, name, {
      configurable: true,
      get() {
        throw new DOMException("denied", "SecurityError");
      },
    });
    expect(read("quorix_x")).toBeNull();
    expect(() => write("quorix_x", "1")).not.toThrow();
  });

  it.each([
    { stored: null, expected: [] },
    { stored: '["a","b"]', expected: ["a", "b"] },
    { stored: '{"a":1}', expected: [] },
    { stored: "not json", expected: [] },
  ])("list stored as $stored reads as $expected", ({ stored, expected }) => {
    if (stored !== null) globalThis.localStorage.setItem("quorix_list", stored);
    expect(readStorageList("quorix_list")).toEqual(expected);
  });
});
