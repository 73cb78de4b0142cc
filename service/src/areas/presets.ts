import type { Preset } from "@quorix/protocol";

/** A project template: its card and the files it writes into a new project's folder. */
export interface PresetDefinition extends Omit<Preset, "files_count"> {
  files: Record<string, string>;
}

export const PRESETS: PresetDefinition[] = [
  {
    slug: "fastapi",
    name_ru: "FastAPI сервис",
    name_en: "FastAPI service",
    description: "REST API на Python с FastAPI, проверкой здоровья и тестом",
    description_en: "A Python REST API with FastAPI, a health check and a test",
    files: {
      "README.md": "# FastAPI service\n\nRun: `pip install -r requirements.txt && uvicorn app.main:app --reload`\n",
      "requirements.txt": "fastapi>=0.110\nuvicorn>=0.29\npytest>=8\nhttpx>=0.27\n",
      "app/__init__.py": "",
      "app/main.py": "from fastapi import FastAPI\n\napp = FastAPI(title=\"Service\")\n\n\n@app.get(\"/health\")\ndef health() -> dict[str, str]:\n    return {\"status\": \"ok\"}\n",
      "tests/test_health.py": "from fastapi.testclient import TestClient\n\nfrom app.main import app\n\n\ndef test_health() -> None:\n    assert TestClient(app).get(\"/health\").json() == {\"status\": \"ok\"}\n",
    },
  },
  {
    slug: "react",
    name_ru: "React приложение",
    name_en: "React app",
    description: "Одностраничное приложение на React и Vite",
    description_en: "A single-page app with React and Vite",
    files: {
      "README.md": "# React app\n\nRun: `npm install && npm run dev`\n",
      "package.json": JSON.stringify({ name: "react-app", private: true, type: "module", scripts: { dev: "vite", build: "vite build" }, dependencies: { react: "^18.3.1", "react-dom": "^18.3.1" }, devDependencies: { vite: "^5.4.0", "@vitejs/plugin-react": "^4.3.0" } }, null, 2) + "\n",
      "index.html": "<!doctype html>\n<html lang=\"en\">\n  <head><meta charset=\"utf-8\" /><title>App</title></head>\n  <body><div id=\"root\"></div><script type=\"module\" src=\"/src/main.jsx\"></script></body>\n</html>\n",
      "src/main.jsx": "import React from \"react\";\nimport { createRoot } from \"react-dom/client\";\nimport App from \"./App.jsx\";\n\ncreateRoot(document.getElementById(\"root\")).render(<App />);\n",
      "src/App.jsx": "export default function App() {\n  return <h1>Hello from QUORIX</h1>;\n}\n",
    },
  },
  {
    slug: "telegram-bot",
    name_ru: "Telegram-бот",
    name_en: "Telegram bot",
    description: "Бот на Python (aiogram) с командой /start",
    description_en: "A Python bot (aiogram) with a /start command",
    files: {
      "README.md": "# Telegram bot\n\nSet `BOT_TOKEN` and run `python bot.py`.\n",
      "requirements.txt": "aiogram>=3.4\n",
      "bot.py": "import asyncio\nimport os\n\nfrom aiogram import Bot, Dispatcher\nfrom aiogram.filters import CommandStart\nfrom aiogram.types import Message\n\ndp = Dispatcher()\n\n\n@dp.message(CommandStart())\nasync def start(message: Message) -> None:\n    await message.answer(\"Привет! Я бот.\")\n\n\nasync def main() -> None:\n    await dp.start_polling(Bot(os.environ[\"BOT_TOKEN\"]))\n\n\nif __name__ == \"__main__\":\n    asyncio.run(main())\n",
    },
  },
  {
    slug: "nextjs",
    name_ru: "Next.js сайт",
    name_en: "Next.js site",
    description: "Веб-приложение на Next.js: страницы и API-маршрут в одном проекте",
    description_en: "A full-stack Next.js web app with an API route",
    files: {
      "README.md": "# Next.js site\n\nRun: `npm install && npm run dev`\n",
      "package.json": JSON.stringify({ name: "next-site", private: true, scripts: { dev: "next dev", build: "next build", start: "next start" }, dependencies: { next: "^14.2.0", react: "^18.3.1", "react-dom": "^18.3.1" } }, null, 2) + "\n",
      "app/page.js": "export default function Home() {\n  return <main><h1>Next.js on QUORIX</h1></main>;\n}\n",
      "app/api/health/route.js": "export function GET() {\n  return Response.json({ status: \"ok\" });\n}\n",
    },
  },
  {
    slug: "discord-bot",
    name_ru: "Discord-бот",
    name_en: "Discord bot",
    description: "Бот на Node.js (discord.js) с командой !ping",
    description_en: "A Node.js bot (discord.js) with a !ping command",
    files: {
      "README.md": "# Discord bot\n\nSet `DISCORD_TOKEN` and run `npm start`.\n",
      "package.json": JSON.stringify({ name: "discord-bot", private: true, type: "module", scripts: { start: "node index.js" }, dependencies: { "discord.js": "^14.15.0" } }, null, 2) + "\n",
      "index.js": "import { Client, GatewayIntentBits } from \"discord.js\";\n\nconst client = new Client({ intents: [GatewayIntentBits.Guilds, GatewayIntentBits.GuildMessages, GatewayIntentBits.MessageContent] });\n\nclient.on(\"messageCreate\", (message) => {\n  if (message.content === \"!ping\") message.reply(\"pong\");\n});\n\nclient.login(process.env.DISCORD_TOKEN);\n",
    },
  },
];

export function presetCard(preset: PresetDefinition): Preset {
  return { slug: preset.slug, name_ru: preset.name_ru, name_en: preset.name_en, description: preset.description, description_en: preset.description_en, files_count: Object.keys(preset.files).length };
}
