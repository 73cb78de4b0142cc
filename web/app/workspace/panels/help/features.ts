/**
 * What the workspace can do, listed on the help panel's first tab. The list is written in
 * Russian for both interface languages, as the service's own product texts are.
 */

export interface FeatureEntry {
  category: string;
  feature: string;
  description: string;
  version: string;
}

export const FEATURES: readonly FeatureEntry[] = [
  { category: "Редактор", feature: "Редактор кода (CodeMirror)", description: "Дерево файлов, подсветка синтаксиса, автодополнение, сохранение по Ctrl+S", version: "0.3.0" },
  { category: "Редактор", feature: "Inline AI (Ctrl+K)", description: "Выделите код и нажмите Ctrl+K для редактирования через ИИ", version: "0.4.0" },
  { category: "Редактор", feature: "Применение кода из чата", description: "Кнопки «Применить/Отклонить» на блоках кода — файл создаётся и открывается в редакторе", version: "0.3.0" },
  { category: "Поиск", feature: "RAG по проекту", description: "ИИ анализирует файлы вашего проекта для точных ответов (кнопка 🧠 в дереве файлов, режим 🔍 в чате)", version: "0.4.0" },
  { category: "Чат", feature: "Markdown в чате", description: "Жирный текст, списки, таблицы, инлайн-код; кнопка «Копировать» на блоках кода", version: "0.3.0" },
  { category: "Чат", feature: "Умный авто-скролл", description: "Чат плавно прокручивается к новому ответу и не мешает чтению истории", version: "0.3.0" },
  { category: "Чат", feature: "Терминал-агент", description: "Опишите задачу словами — ИИ соберёт bash-команду и выполнит её", version: "0.1.4" },
  { category: "Генерация", feature: "Code Generator", description: "Полноценные приложения по описанию: структура, файлы, инструкции по сборке (меню ☰ → Создать приложение)", version: "0.2.0" },
  { category: "Проекты", feature: "Project Presets", description: "Быстрый старт из шаблонов: FastAPI, React, Telegram-бот, Next.js, Discord-бот", version: "0.2.0" },
  { category: "Проекты", feature: "Quorix Memory", description: "ИИ помнит ваши предпочтения, факты и решения между сессиями", version: "0.2.0" },
  { category: "Аналитика", feature: "Task Timeline", description: "Хронология действий агентов с длительностью операций (команда /timeline или палитра Ctrl+K)", version: "0.2.0" },
  { category: "Аналитика", feature: "Smart Router 2.0", description: "Автоматический выбор модели под сложность задачи — экономия до 60% токенов", version: "0.2.0" },
  { category: "Интерфейс", feature: "Тёмная и светлая тема", description: "Переключатель 🌙/☀️ в шапке workspace, включая тему редактора", version: "0.3.0" },
  { category: "Интерфейс", feature: "Жесты на мобильных", description: "Свайп от края экрана открывает меню проектов и агентов", version: "0.3.0" },
  { category: "Интерфейс", feature: "Мобильный UI", description: "Чат — главный экран; редактор и терминал сворачиваются одной кнопкой", version: "0.3.1" },
];

export interface FeatureGroup {
  category: string;
  features: FeatureEntry[];
}

/** The features grouped by category, the categories in order of first appearance. */
export function groupFeatures(features: readonly FeatureEntry[]): FeatureGroup[] {
  const groups = new Map<string, FeatureEntry[]>();
  for (const feature of features) {
    const group = groups.get(feature.category);
    if (group) group.push(feature);
    else groups.set(feature.category, [feature]);
  }
  return [...groups].map(([category, list]) => ({ category, features: list }));
}
