/**
 * The list of chat commands that opens above the input when a line starts with "/": each row has
 * the command, what it does and its key. The composer owns the text and the keys; this list only
 * draws the rows and reports the pointer.
 */
import { useLayoutEffect, useRef } from "preact/hooks";
import { t } from "../../../lib/i18n/index.ts";
import { shortcutText, type ChatCommand } from "./command-list.ts";

export const COMMAND_MENU_ID = "chat-command-list";

/** The element id of a row, for the input's `aria-activedescendant`. */
export const commandRowId = (command: ChatCommand) => COMMAND_MENU_ID + "-" + command.name;

export function CommandMenu(props: {
  commands: readonly ChatCommand[];
  highlight: number;
  onHighlight: (index: number) => void;
  onPick: (command: ChatCommand) => void;
  /** Keys pressed while the list itself has the focus (it can be reached with Shift+Tab). */
  onKeyDown: (event: KeyboardEvent) => void;
}) {
  const list = useRef<HTMLUListElement>(null);
  // The highlighted row stays in sight while the arrows move it through a list that scrolls.
  useLayoutEffect(() => {
    const row = list.current?.children[props.highlight] as HTMLElement | undefined;
    row?.scrollIntoView?.({ block: "nearest" });
  }, [props.highlight]);

  return (
    <div class="chat-cmd-menu">
      {/* The list scrolls, so it takes the focus too: the arrows and Enter work there as in the input. */}
      <ul
        ref={list}
        id={COMMAND_MENU_ID}
        class="chat-cmd-rows"
        role="listbox"
        aria-label={t("cmdListLabel")}
        aria-activedescendant={props.commands[props.highlight] ? commandRowId(props.commands[props.highlight]!) : undefined}
        tabIndex={0}
        onKeyDown={props.onKeyDown}
      >
        {props.commands.map((command, index) => (
          <li
            key={command.name}
            id={commandRowId(command)}
            role="option"
            aria-selected={index === props.highlight}
            class={"chat-cmd-row" + (index === props.highlight ? " chat-cmd-row-on" : "")}
            onMouseMove={() => index !== props.highlight && props.onHighlight(index)}
            // The input keeps the focus, so typing goes on after a click.
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => props.onPick(command)}
          >
            <span class="chat-cmd-name">
              /{command.name}
              {command.argument && <span class="chat-cmd-arg"> {"<" + t(command.argument) + ">"}</span>}
            </span>
            <span class="chat-cmd-desc">{t(command.description)}</span>
            {command.shortcut && <kbd class="chat-cmd-key">{shortcutText(command.shortcut)}</kbd>}
          </li>
        ))}
      </ul>
      <p class="chat-cmd-foot" aria-hidden="true">
        {t("cmdListHint")}
      </p>
    </div>
  );
}
