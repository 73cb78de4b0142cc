import { afterEach, describe, expect, it, vi } from "vitest";
import { en, locale, ru } from "../../../../lib/i18n/index.ts";
import { SLASH_COMMANDS } from "../../chat/router.ts";
import { paletteAction, paletteCommands, type PaletteCommand } from "./palette-catalogue.ts";
import { matchingEntries, moveHighlight, paletteQuery } from "./palette-query.ts";

afterEach(() => {
  locale.value = "ru";
});

const catalogue = paletteCommands();
const searchText = (entry: PaletteCommand) => [entry.id, ru[entry.label], en[entry.label], ru[entry.words], en[entry.words], entry.slash].join(" ");
const ids = (input: string) => matchingEntries(catalogue, input, searchText).map((entry) => entry.id);

describe("palette query", () => {
  it.each([
    ["  /Help ", "help"],
    ["//new", "/new"],
    ["TERM", "term"],
  ])("%j reads as %j", (input, query) => {
    expect(paletteQuery(input)).toBe(query);
  });

  // Whatever language the page shows, both languages' words find a command.
  it.each([
    ["", catalogue.map((entry) => entry.id)],
    ["редактор", ["editor"]],
    ["editor", ["editor"]],
    ["/term", ["terminal"]],
    ["Консоль", ["terminal"]],
    ["карта", ["map"]],
    ["map", ["map"]],
    ["ТОКЕН", ["stats"]],
    ["таймлайн", ["timeline"]],
    ["проект новый", ["new-project"]],
    ["партнёры", ["referral"]],
    ["партнеры", ["referral"]],
    ["переименовать", ["file-rename"]],
    ["rename file", ["file-rename"]],
    ["новая папка", ["folder-new"]],
    ["add folder", ["folder-new"]],
    ["поиск в файлах", ["file-search"]],
    ["grep", ["file-search"]],
    ["удалить файл", ["file-delete"]],
    ["открыть файл", ["editor", "file-open"]],
    ["go to file", ["file-open"]],
    ["zz", []],
  ])("%j shows %j in the catalogue's order", (input, shown) => {
    for (const language of ["ru", "en"] as const) {
      locale.value = language;
      expect(ids(input)).toEqual(shown);
    }
  });
});

describe("palette catalogue", () => {
  it("offers no slash command the chat's router does not know, and names every one it does", () => {
    const slashes = catalogue.map((entry) => entry.slash).filter((slash) => slash !== "");
    for (const slash of slashes) expect(SLASH_COMMANDS).toContain(slash.slice(1));
    expect(slashes).not.toContain("/stats");
    expect(slashes).toEqual(expect.arrayContaining(["/new", "/editor", "/terminal", "/create", "/agents", "/timeline", "/zen", "/referral", "/help"]));
    // A router that dropped a command takes its slash off the palette, the entry stays.
    const withoutZen = paletteCommands(SLASH_COMMANDS.filter((name) => name !== "zen"));
    expect(withoutZen.find((entry) => entry.id === "zen")?.slash).toBe("");
  });

  it("runs each entry the way it is meant: the shell's action, a chat command or a page", () => {
    const shellAction = vi.fn();
    const runCommand = vi.fn();
    const goTo = vi.fn();
    const shell = [{ id: "stats", icon: "x", label: "statsTitle" as const, hint: "", action: shellAction }];
    const byId = (id: string) => paletteAction(catalogue.find((entry) => entry.id === id)!, shell, runCommand, goTo);
    byId("stats")!();
    byId("editor")!();
    byId("map")!();
    byId("file-rename")!();
    expect(shellAction).toHaveBeenCalledTimes(1);
    expect(runCommand).toHaveBeenCalledWith("editor", "");
    // A file action reaches the editor through the shell's "files" command, naming the action.
    expect(runCommand).toHaveBeenCalledWith("files", "rename");
    expect(goTo).toHaveBeenCalledWith("/map");
    // An entry whose shell action is missing is left out rather than shown dead.
    expect(byId("zen")).toBeNull();
  });
});

describe("palette highlight", () => {
  it.each([
    [0, -1, 6, 0],
    [0, 1, 6, 1],
    [5, 1, 6, 5],
    [5, -1, 6, 4],
    [0, 1, 0, 0],
  ] as const)("from row %i a step of %i over %i rows lands on %i", (from, step, rows, to) => {
    expect(moveHighlight(from, step, rows)).toBe(to);
  });
});
