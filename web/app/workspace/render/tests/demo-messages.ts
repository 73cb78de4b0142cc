/** A chat that shows every form the list draws, for looking at the screens and for browser tests. */
import type { ChatMessage } from "../../chat/types.ts";

const diff = [
  "--- a/src/server.ts",
  "+++ b/src/server.ts",
  "@@ -1,6 +1,8 @@",
  ' import { createServer } from "node:http";',
  "-const port = 3000;",
  "+const port = Number(process.env.PORT ?? 3000);",
  "+const host = \"127.0.0.1\";",
  " ",
  " createServer(handler).listen(port);",
].join("\n");

export const DEMO_MESSAGES: ChatMessage[] = [
  {
    role: "user",
    content:
      "Добавь проверку порта в сервер. Вот лог:\n````pasted\n" +
      Array.from({ length: 14 }, (_, i) => `[12:00:${String(i).padStart(2, "0")}] listen EADDRINUSE :::3000`).join("\n") +
      "\n````",
  },
  { role: "assistant", content: "", reasoning: "The port is fixed at 3000.\nRead it from the environment instead.", reasoning_tokens: 212 },
  {
    role: "assistant",
    content: "\u{1F4CB} **План:** три шага\n1. Читать порт из `PORT`\n2. Слушать только 127.0.0.1\n3. Проверить тестом",
  },
  { role: "assistant", content: "\u2328 npm test\n```\n> vitest run\n\u2713 12 passed\n```" },
  {
    role: "assistant",
    content: "",
    toolItems: [
      { icon: "\u{1F50D}", label: "read", head: "src/server.ts", color: "accent-blue" },
      { icon: "$", label: "bash", head: "npm run lint", body: "```\n0 problems\n```", color: "accent-cyan" },
      { icon: "\u270E", label: "write", head: "src/server.ts", color: "accent-purple" },
    ],
  },
  {
    role: "assistant",
    content:
      "## Готово\n\nПорт теперь читается из переменной `PORT`, а сервер слушает только **127.0.0.1**. " +
      "Подробности в [документации](https://nodejs.org/api/http.html) и сноске[^1].\n\n" +
      "| Переменная | По умолчанию | Зачем |\n|:--|:--:|--:|\n| `PORT` | 3000 | порт |\n| `HOST` | 127.0.0.1 | адрес |\n\n" +
      "```ts src/config.ts\nexport const port = Number(process.env.PORT ?? 3000);\nexport const host = \"127.0.0.1\";\n```\n\n" +
      "> Старое поведение ~~слушать все адреса~~ убрано.\n\n![схема](https://example.com/diagram.png)\n\n[^1]: Node.js 20.",
    meta: { model: "vendor/coder-large-2025", name: "Coder Large", tokens: 15320, cost_minor: 1234, fallback_name: "Coder Small" },
  },
  { role: "assistant", content: "Что дальше?\n[OPTION: Добавить тесты] [OPTION: Обновить README]" },
  {
    role: "assistant",
    content: "Разрешить запись в src/server.ts и запуск `npm test`?",
    confirmCmd: "npm test",
    patch: [
      { path: "src/server.ts", content: "", diff },
      { path: "src/config.ts", content: "export const port = 3000;\nexport const host = \"127.0.0.1\";\n", diff: "" },
    ],
  },
  { role: "system", content: "\u2705 Задача выполнена за 42 с" },
  { role: "user", content: "И обнови README, пожалуйста", queued: true },
];
