/** One agent of the catalogue as GET /agents lists it. */
export interface AgentInfo {
  id: string;
  name_ru: string;
  name_en: string;
  desc_ru: string;
  desc_en: string;
  category: string;
  category_ru: string;
  tier: "deep" | "fast";
}

type Row = [id: string, nameEn: string, nameRu: string, descEn: string, descRu: string, tier: "deep" | "fast"];

/** The service's agents by category (English and Russian category names first). */
const CATEGORIES: { en: string; ru: string; agents: Row[] }[] = [
  { en: "Planning", ru: "Планирование", agents: [
    ["orchestrator", "Orchestrator", "Оркестратор", "Splits a request into steps and hands them to agents", "Делит запрос на шаги и раздаёт их агентам", "deep"],
    ["planner", "Planner", "Планировщик", "Writes the step-by-step plan of a task", "Составляет пошаговый план задачи", "deep"],
    ["estimator", "Estimator", "Оценщик", "Estimates effort and risk of each step", "Оценивает трудоёмкость и риски шагов", "fast"],
    ["requirements-analyst", "Requirements analyst", "Аналитик требований", "Turns a vague idea into clear requirements", "Превращает идею в ясные требования", "deep"],
    ["task-splitter", "Task splitter", "Декомпозитор", "Cuts large tasks into small reviewable ones", "Режет крупные задачи на мелкие", "fast"],
    ["roadmapper", "Roadmapper", "Составитель роадмапа", "Orders features into releases", "Раскладывает функции по релизам", "fast"],
    ["scope-keeper", "Scope keeper", "Хранитель рамок", "Keeps a task from growing beyond its goal", "Не даёт задаче выйти за рамки цели", "fast"],
    ["retro-agent", "Retrospective", "Ретроспектива", "Sums up what went well and what did not", "Подводит итоги: что получилось и что нет", "fast"],
  ] },
  { en: "Architecture", ru: "Архитектура", agents: [
    ["architect", "Architect", "Архитектор", "Designs modules, boundaries and data flow", "Проектирует модули, границы и потоки данных", "deep"],
    ["api-designer", "API designer", "Проектировщик API", "Designs REST and RPC interfaces", "Проектирует REST и RPC интерфейсы", "deep"],
    ["schema-designer", "Schema designer", "Проектировщик схем", "Designs database schemas and migrations", "Проектирует схемы БД и миграции", "deep"],
    ["refactorer", "Refactorer", "Рефакторщик", "Restructures code without changing behaviour", "Перестраивает код без смены поведения", "deep"],
    ["dependency-auditor", "Dependency auditor", "Аудитор зависимостей", "Checks libraries for age, size and licences", "Проверяет библиотеки: возраст, размер, лицензии", "fast"],
    ["pattern-advisor", "Pattern advisor", "Советник по паттернам", "Suggests fitting design patterns", "Подбирает подходящие паттерны", "fast"],
    ["diagrammer", "Diagrammer", "Диаграммист", "Draws architecture diagrams as text", "Рисует схемы архитектуры текстом", "fast"],
    ["migration-planner", "Migration planner", "Планировщик миграций", "Plans moves between frameworks and versions", "Планирует переходы между версиями и фреймворками", "deep"],
  ] },
  { en: "Backend", ru: "Бэкенд", agents: [
    ["coder", "Coder", "Кодер", "Writes and edits code in the project", "Пишет и правит код проекта", "deep"],
    ["python-dev", "Python developer", "Python-разработчик", "Python services, scripts and packages", "Сервисы, скрипты и пакеты на Python", "fast"],
    ["node-dev", "Node.js developer", "Node.js-разработчик", "Node.js servers and tools", "Серверы и утилиты на Node.js", "fast"],
    ["go-dev", "Go developer", "Go-разработчик", "Go services with goroutines done right", "Сервисы на Go с аккуратными горутинами", "fast"],
    ["rust-dev", "Rust developer", "Rust-разработчик", "Safe and fast Rust code", "Безопасный и быстрый код на Rust", "deep"],
    ["java-dev", "Java developer", "Java-разработчик", "Java and JVM services", "Сервисы на Java и JVM", "fast"],
    ["sql-expert", "SQL expert", "Эксперт SQL", "Writes and tunes SQL queries", "Пишет и ускоряет SQL-запросы", "fast"],
    ["queue-engineer", "Queue engineer", "Инженер очередей", "Background jobs and message queues", "Фоновые задачи и очереди сообщений", "fast"],
    ["bot-builder", "Bot builder", "Создатель ботов", "Telegram and Discord bots", "Боты для Telegram и Discord", "fast"],
  ] },
  { en: "Frontend", ru: "Фронтенд", agents: [
    ["frontend-dev", "Frontend developer", "Фронтенд-разработчик", "Pages and components for the web", "Страницы и компоненты для веба", "fast"],
    ["react-dev", "React developer", "React-разработчик", "React components and hooks", "Компоненты и хуки React", "fast"],
    ["css-artist", "CSS artist", "CSS-художник", "Layouts, themes and animations in CSS", "Вёрстка, темы и анимации на CSS", "fast"],
    ["a11y-checker", "Accessibility checker", "Проверка доступности", "Finds and fixes accessibility problems", "Находит и чинит проблемы доступности", "fast"],
    ["state-designer", "State designer", "Проектировщик состояния", "Organises client state and stores", "Организует состояние клиента", "deep"],
    ["forms-builder", "Forms builder", "Мастер форм", "Forms with validation and good errors", "Формы с проверкой и понятными ошибками", "fast"],
    ["i18n-agent", "Localiser", "Локализатор", "Moves texts into dictionaries and translates", "Выносит тексты в словари и переводит", "fast"],
    ["perf-frontend", "Web performance", "Скорость веба", "Shrinks bundles and speeds up pages", "Уменьшает бандлы и ускоряет страницы", "deep"],
  ] },
  { en: "Mobile", ru: "Мобильная разработка", agents: [
    ["android-dev", "Android developer", "Android-разработчик", "Kotlin apps for Android", "Приложения на Kotlin для Android", "fast"],
    ["ios-dev", "iOS developer", "iOS-разработчик", "Swift apps for iPhone and iPad", "Приложения на Swift для iPhone и iPad", "fast"],
    ["flutter-dev", "Flutter developer", "Flutter-разработчик", "Cross-platform apps in Flutter", "Кроссплатформенные приложения на Flutter", "fast"],
    ["rn-dev", "React Native developer", "React Native-разработчик", "Mobile apps in React Native", "Мобильные приложения на React Native", "fast"],
    ["pwa-agent", "PWA builder", "Мастер PWA", "Installable web apps with offline mode", "Устанавливаемые веб-приложения с офлайном", "fast"],
    ["store-publisher", "Store publisher", "Публикатор", "Prepares releases for app stores", "Готовит релизы для магазинов приложений", "fast"],
    ["mobile-perf", "Mobile performance", "Скорость мобильных", "Battery, memory and start-up time", "Батарея, память и время запуска", "deep"],
  ] },
  { en: "Data", ru: "Данные", agents: [
    ["data-engineer", "Data engineer", "Инженер данных", "Pipelines that move and clean data", "Конвейеры переноса и очистки данных", "deep"],
    ["analyst", "Data analyst", "Аналитик данных", "Answers questions from tables and logs", "Отвечает на вопросы по таблицам и логам", "fast"],
    ["etl-builder", "ETL builder", "Мастер ETL", "Extract, transform and load jobs", "Задачи выгрузки, преобразования и загрузки", "fast"],
    ["dashboarder", "Dashboard maker", "Дашбордист", "Charts and dashboards from data", "Графики и дашборды из данных", "fast"],
    ["scraper", "Scraper", "Парсер", "Collects data from web pages politely", "Аккуратно собирает данные со страниц", "fast"],
    ["csv-wrangler", "CSV wrangler", "Укротитель CSV", "Cleans and joins spreadsheets", "Чистит и объединяет таблицы", "fast"],
    ["db-tuner", "Database tuner", "Настройщик БД", "Indexes, plans and slow queries", "Индексы, планы и медленные запросы", "deep"],
    ["report-writer", "Report writer", "Автор отчётов", "Turns numbers into readable reports", "Превращает цифры в понятные отчёты", "fast"],
  ] },
  { en: "DevOps", ru: "DevOps", agents: [
    ["devops", "DevOps engineer", "DevOps-инженер", "Builds, deploys and keeps services running", "Сборка, выкладка и работа сервисов", "deep"],
    ["docker-agent", "Docker master", "Мастер Docker", "Dockerfiles and compose setups", "Dockerfile и compose-конфигурации", "fast"],
    ["ci-agent", "CI engineer", "Инженер CI", "Pipelines that build and test every change", "Конвейеры сборки и тестов для каждого изменения", "fast"],
    ["k8s-agent", "Kubernetes operator", "Оператор Kubernetes", "Manifests, charts and rollouts", "Манифесты, чарты и выкатки", "deep"],
    ["shell-agent", "Shell agent", "Терминал-агент", "Turns a wish into a safe shell command", "Превращает задачу в безопасную команду", "fast"],
    ["monitoring-agent", "Monitoring", "Мониторинг", "Metrics, alerts and health checks", "Метрики, алерты и проверки здоровья", "fast"],
    ["log-detective", "Log detective", "Детектив логов", "Finds the cause in a pile of logs", "Находит причину в куче логов", "deep"],
    ["release-manager", "Release manager", "Релиз-менеджер", "Versions, changelogs and tags", "Версии, журналы изменений и теги", "fast"],
  ] },
  { en: "Security", ru: "Безопасность", agents: [
    ["security-auditor", "Security auditor", "Аудитор безопасности", "Reviews code for vulnerabilities", "Ищет уязвимости в коде", "deep"],
    ["secrets-guard", "Secrets guard", "Страж секретов", "Finds keys and passwords in the code", "Находит ключи и пароли в коде", "fast"],
    ["auth-expert", "Auth expert", "Эксперт авторизации", "Sign-in, sessions and permissions", "Вход, сессии и права доступа", "deep"],
    ["input-validator", "Input validator", "Проверка ввода", "Adds validation at every boundary", "Добавляет проверку на всех границах", "fast"],
    ["dependency-scanner", "Dependency scanner", "Сканер зависимостей", "Flags libraries with known issues", "Отмечает библиотеки с известными проблемами", "fast"],
    ["threat-modeler", "Threat modeler", "Моделирование угроз", "Lists what could go wrong and how to stop it", "Перечисляет угрозы и защиту от них", "deep"],
    ["crypto-reviewer", "Crypto reviewer", "Ревьюер криптографии", "Checks the use of cryptography", "Проверяет использование криптографии", "deep"],
  ] },
  { en: "Testing", ru: "Тестирование", agents: [
    ["tester", "Tester", "Тестировщик", "Writes and runs tests for a change", "Пишет и запускает тесты к изменению", "fast"],
    ["reviewer", "Reviewer", "Ревьюер", "Reviews patches before they land", "Проверяет патчи до применения", "deep"],
    ["unit-test-writer", "Unit test writer", "Автор юнит-тестов", "Small fast tests for functions", "Небольшие быстрые тесты функций", "fast"],
    ["e2e-tester", "End-to-end tester", "E2E-тестировщик", "Browser tests of whole user paths", "Браузерные тесты целых сценариев", "fast"],
    ["bug-hunter", "Bug hunter", "Охотник за багами", "Reproduces and narrows down bugs", "Воспроизводит и локализует ошибки", "deep"],
    ["load-tester", "Load tester", "Нагрузочный тестировщик", "Measures behaviour under load", "Измеряет поведение под нагрузкой", "fast"],
    ["fuzzer", "Fuzzer", "Фаззер", "Feeds odd input to find crashes", "Подаёт странный ввод, чтобы найти падения", "fast"],
    ["coverage-agent", "Coverage keeper", "Хранитель покрытия", "Finds code no test reaches", "Находит код без тестов", "fast"],
  ] },
  { en: "Docs", ru: "Документация", agents: [
    ["doc-writer", "Doc writer", "Техписатель", "READMEs, guides and how-tos", "README, руководства и инструкции", "fast"],
    ["api-documenter", "API documenter", "Документатор API", "Reference docs for endpoints", "Справочник по эндпоинтам", "fast"],
    ["commenter", "Commenter", "Комментатор", "Explains tricky code in comments", "Поясняет сложный код комментариями", "fast"],
    ["changelog-writer", "Changelog writer", "Автор изменений", "Writes release notes from commits", "Пишет заметки к релизу по коммитам", "fast"],
    ["tutorial-maker", "Tutorial maker", "Автор уроков", "Step-by-step tutorials", "Пошаговые уроки", "fast"],
    ["translator", "Translator", "Переводчик", "Translates docs between Russian and English", "Переводит документацию между русским и английским", "fast"],
    ["explainer", "Explainer", "Объяснятор", "Explains a project to a newcomer", "Объясняет проект новичку", "deep"],
  ] },
  { en: "AI & ML", ru: "ИИ и ML", agents: [
    ["ml-engineer", "ML engineer", "ML-инженер", "Trains and serves models", "Обучает и разворачивает модели", "deep"],
    ["prompt-engineer", "Prompt engineer", "Промпт-инженер", "Writes and tests prompts", "Пишет и проверяет промпты", "fast"],
    ["rag-builder", "RAG builder", "Мастер RAG", "Search over documents for AI answers", "Поиск по документам для ответов ИИ", "deep"],
    ["router", "Smart router", "Умный роутер", "Picks a model for each request", "Подбирает модель под запрос", "fast"],
    ["eval-agent", "Evaluator", "Оценщик моделей", "Compares model answers on test sets", "Сравнивает ответы моделей на наборах", "deep"],
    ["vision-agent", "Vision agent", "Агент зрения", "Works with images and screenshots", "Работает с изображениями и скриншотами", "deep"],
    ["speech-agent", "Speech agent", "Речевой агент", "Speech to text and back", "Речь в текст и обратно", "fast"],
    ["memory-agent", "Memory", "Память", "Keeps preferences and facts between sessions", "Хранит предпочтения и факты между сессиями", "fast"],
  ] },
  { en: "Design", ru: "Дизайн", agents: [
    ["ui-designer", "UI designer", "UI-дизайнер", "Screens, spacing and colour", "Экраны, отступы и цвет", "fast"],
    ["ux-researcher", "UX researcher", "UX-исследователь", "Finds where users get stuck", "Находит, где пользователи застревают", "deep"],
    ["icon-maker", "Icon maker", "Мастер иконок", "SVG icons in one style", "SVG-иконки в одном стиле", "fast"],
    ["copywriter", "Copywriter", "Копирайтер", "Interface texts and landing copy", "Тексты интерфейса и лендинга", "fast"],
    ["brand-keeper", "Brand keeper", "Хранитель бренда", "Keeps colours and tone consistent", "Следит за единством цветов и тона", "fast"],
    ["motion-designer", "Motion designer", "Моушн-дизайнер", "Purposeful animations", "Осмысленные анимации", "fast"],
    ["prototype-maker", "Prototype maker", "Прототипист", "Clickable prototypes from a sketch", "Кликабельные прототипы из наброска", "fast"],
  ] },
  { en: "Product", ru: "Продукт и бизнес", agents: [
    ["product-manager", "Product manager", "Продакт-менеджер", "Shapes features around user value", "Формирует функции вокруг ценности", "deep"],
    ["market-researcher", "Market researcher", "Исследователь рынка", "Compares competitors and prices", "Сравнивает конкурентов и цены", "deep"],
    ["pricing-agent", "Pricing advisor", "Советник по ценам", "Suggests plans and prices", "Предлагает тарифы и цены", "fast"],
    ["growth-agent", "Growth hacker", "Гроус-хакер", "Experiments for more sign-ups", "Эксперименты ради регистраций", "fast"],
    ["support-agent", "Support agent", "Агент поддержки", "Answers users from the docs", "Отвечает пользователям по документации", "fast"],
    ["legal-helper", "Legal helper", "Юр-помощник", "Drafts terms and privacy texts", "Черновики соглашений и политик", "fast"],
    ["pitch-writer", "Pitch writer", "Автор питчей", "Pitch decks and one-pagers", "Презентации и одностраничники", "fast"],
    ["startup-mentor", "Startup mentor", "Ментор стартапов", "From idea to the first users", "От идеи до первых пользователей", "deep"],
  ] },
];

export const AGENTS: AgentInfo[] = CATEGORIES.flatMap((category) => category.agents.map(([id, nameEn, nameRu, descEn, descRu, tier]) => ({
  id, name_ru: nameRu, name_en: nameEn, desc_ru: descRu, desc_en: descEn, category: category.en, category_ru: category.ru, tier,
})));
