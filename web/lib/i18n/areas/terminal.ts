import { defineTexts } from "./define.ts";

/** Texts of the workspace's terminal area. */
export const terminalTexts = defineTexts({
  ru: {
    termStopHint: "Ctrl+C",
    termCopied: "Скопировано",
    termDisconnected: "Нет связи",
    termConnectionLost: "Связь с терминалом потеряна — переподключаемся",
    termInputHeld: "Ввод сохранён и будет отправлен, когда связь вернётся",
    termInputDropped: "Дальнейший ввод не отправлен: терминал не подключён",
    termNewShell: "Это новая оболочка: прежняя завершилась вместе с её процессами и переменными",
    termHeldDiscarded: "Набранное без связи не отправлено: оболочка, для которой оно было, завершилась",
  },
  en: {
    termStopHint: "Ctrl+C",
    termCopied: "Copied",
    termDisconnected: "Disconnected",
    termConnectionLost: "Lost the connection to the terminal — reconnecting",
    termInputHeld: "Your input is held and will be sent once the connection is back",
    termInputDropped: "Further input was not sent: the terminal is not connected",
    termNewShell: "This is a new shell: the previous one ended, with its programs and variables",
    termHeldDiscarded: "What you typed while disconnected was not sent: the shell it was meant for has ended",
  },
});
