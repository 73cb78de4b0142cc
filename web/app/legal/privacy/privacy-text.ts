/** The privacy policy in Russian and English; the sections follow the same order in both. */
import { EDITION_DATE, OPERATOR } from "../operator.ts";
import type { LegalDocument } from "../legal-document.tsx";

export const PRIVACY_RU: LegalDocument = {
  title: "Политика конфиденциальности",
  edition: `Редакция от ${EDITION_DATE.ru} · сервис QUORIX · ${OPERATOR.site}`,
  sections: [
    {
      heading: "Какие данные мы собираем",
      body: [
        [
          "адрес электронной почты, имя и пароль (мы храним только его стойкий хеш);",
          "проекты, файлы, сообщения и задачи, которые вы создаёте в сервисе;",
          "сведения об оплатах: тариф, сумма, статус (данные карты обрабатывает платёжный партнёр);",
          "технические данные: объём использования лимитов, время входа, тип устройства и браузера.",
        ],
      ],
    },
    {
      heading: "Как мы используем данные",
      body: [
        "Данные нужны, чтобы вы могли войти в аккаунт, чтобы агенты выполняли ваши задачи, чтобы учитывать лимиты и оплаты, а также чтобы отвечать на обращения в поддержку.",
        "Мы не продаём персональные данные и не используем содержимое ваших проектов для рекламы.",
      ],
    },
    {
      heading: "Хранение данных",
      body: [
        "Данные хранятся на серверах в Российской Федерации. Доступ к ним есть только у сотрудников, которым он необходим для работы сервиса.",
        "После удаления аккаунта данные удаляются в течение 30 дней, кроме сведений, которые мы обязаны хранить по закону (например, об оплатах).",
      ],
    },
    {
      heading: "Третьи лица",
      body: [
        "Мы передаём данные только тем, без кого сервис не может работать: платёжному партнёру — для проведения оплаты, почтовому сервису — для отправки кодов и писем, поставщикам вычислительных мощностей — для работы моделей ИИ. Каждый из них обязан соблюдать конфиденциальность.",
        "Данные также могут быть раскрыты по законному требованию государственных органов.",
      ],
    },
    {
      heading: "Ваши права",
      body: [
        "Вы можете запросить копию своих данных, исправить их, ограничить обработку или удалить аккаунт. Для этого напишите нам с адреса, к которому привязан аккаунт; мы ответим в течение 10 рабочих дней.",
      ],
    },
    {
      heading: "Cookie и хранилище интерфейса",
      body: [
        "Сайт и приложение хранят на вашем устройстве:",
        [
          "ключ сессии — чтобы вы оставались в аккаунте;",
          "настройки интерфейса — язык, тему и цвет;",
          "локальную историю чата для каждого проекта — чтобы быстро показывать переписку;",
          "cookie с кодом приглашения, если вы пришли по партнёрской ссылке (30 дней).",
        ],
        "Эти данные не передаются третьим лицам; их можно удалить, очистив данные сайта в браузере или выйдя из аккаунта.",
      ],
    },
    {
      heading: "Контакты",
      body: [`По вопросам обработки персональных данных пишите на ${OPERATOR.email}. Условия использования сервиса — в Пользовательском соглашении.`],
      link: { href: "/legal/terms", label: "Пользовательское соглашение" },
    },
  ],
  updated: `Последнее обновление: ${EDITION_DATE.ru}`,
};

export const PRIVACY_EN: LegalDocument = {
  title: "Privacy Policy",
  edition: `Edition of ${EDITION_DATE.en} · QUORIX · ${OPERATOR.site}`,
  sections: [
    {
      heading: "Data we collect",
      body: [
        [
          "your e-mail address, name and password (we keep only a strong hash of it);",
          "the projects, files, messages and tasks you create in the service;",
          "payment records: plan, amount and status (card details are handled by our payment partner);",
          "technical data: usage of your limits, sign-in times, device and browser type.",
        ],
      ],
    },
    {
      heading: "How we use data",
      body: [
        "We use the data to let you sign in, to have the agents carry out your tasks, to account for limits and payments, and to answer support requests.",
        "We do not sell personal data and never use the contents of your projects for advertising.",
      ],
    },
    {
      heading: "Data storage",
      body: [
        "Data is stored on servers in the Russian Federation. Only staff who need it to run the service have access.",
        "When you delete your account, your data is removed within 30 days, except records we must keep by law (such as payments).",
      ],
    },
    {
      heading: "Third parties",
      body: [
        "We share data only with those the service cannot work without: the payment partner to process payments, the mail provider to send codes and letters, and compute providers to run the AI models. Each of them is bound to keep it confidential.",
        "Data may also be disclosed upon a lawful request of public authorities.",
      ],
    },
    {
      heading: "Your rights",
      body: [
        "You may ask for a copy of your data, correct it, restrict its processing or delete your account. Write to us from the address your account uses; we answer within 10 working days.",
      ],
    },
    {
      heading: "Cookies and UI storage",
      body: [
        "The website and the application keep on your device:",
        [
          "the session key, so that you stay signed in;",
          "interface preferences: language, theme and accent colour;",
          "a local copy of the chat history for each project, to show conversations quickly;",
          "a cookie with an invitation code when you came through a partner link (30 days).",
        ],
        "This data is not shared with anyone; you can remove it by clearing the site's data in your browser or by signing out.",
      ],
    },
    {
      heading: "Contacts",
      body: [`For questions about personal data write to ${OPERATOR.email}. The rules of using the service are in the Terms of Service.`],
      link: { href: "/legal/terms", label: "Terms of Service" },
    },
  ],
  updated: `Last updated: ${EDITION_DATE.en}`,
};
