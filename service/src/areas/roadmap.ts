import type { Area } from "../context.ts";

interface RoadmapItem {
  id: string;
  name: string;
  desc: string;
  status: "backlog" | "in_progress" | "done";
}

/** What the help panel's "coming soon" tab shows; Russian, as the panel is. */
export const ROADMAP: Record<string, RoadmapItem[]> = {
  ai_agents: [
    { id: "agents-memory", name: "Память агентов", desc: "Агенты помнят решения проекта между задачами", status: "in_progress" },
    { id: "agents-review", name: "Агент-ревьюер", desc: "Автоматическое ревью каждого патча перед применением", status: "backlog" },
    { id: "agents-tests", name: "Генерация тестов", desc: "Тесты к изменённым функциям в том же шаге", status: "done" },
  ],
  ui_ux: [
    { id: "ui-map", name: "Карта проекта", desc: "Дерево архитектуры с живой лентой событий", status: "done" },
    { id: "ui-split", name: "Разделённый редактор", desc: "Два файла рядом и сравнение версий", status: "backlog" },
    { id: "ui-voice", name: "Голосовой ввод", desc: "Диктовка задач в чат", status: "in_progress" },
  ],
  analytics_monetization: [
    { id: "an-tokens", name: "Статистика токенов", desc: "Расходы по дням, проектам и моделям", status: "done" },
    { id: "an-team", name: "Командные тарифы", desc: "Общий лимит и счёт на команду", status: "backlog" },
  ],
};

export const roadmapArea: Area = {
  name: "roadmap",
  register(ctx) {
    ctx.router.api.get("/roadmap", () => ROADMAP, { auth: "optional" });
  },
};
