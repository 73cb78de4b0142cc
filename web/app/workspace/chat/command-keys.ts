/**
 * The commands' own keys (F1, Ctrl+`, Ctrl+Shift+E, Ctrl+Shift+F): each does what typing its
 * command does. They are heard on the whole page while the chat is shown, but never over an
 * open dialog or panel, whose own keys come first, and never for a key something else took.
 */
import { useEffect } from "preact/hooks";
import { dialogOpen } from "../../../components/dialog-layer.ts";
import { commandForKey } from "./command-list.ts";

/** What the keys need of the chat: its commands and the project search switch. */
export interface CommandKeyTarget {
  runCommand(name: string): void;
  knowledgeMode: { peek(): boolean };
  setKnowledgeMode(on: boolean): void;
}

/** Handles one key press; true when it was a command's key and the command ran. */
export function handleCommandKey(target: CommandKeyTarget, event: KeyboardEvent): boolean {
  if (event.defaultPrevented || event.repeat || dialogOpen()) return false;
  const command = commandForKey(event);
  if (!command) return false;
  event.preventDefault();
  // The search key switches the mode both ways; typed, "/search" only turns it on.
  if (command.name === "search") target.setKnowledgeMode(!target.knowledgeMode.peek());
  else target.runCommand(command.name);
  return true;
}

export function useCommandKeys(target: CommandKeyTarget): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => void handleCommandKey(target, event);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [target]);
}
