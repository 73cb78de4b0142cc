/** The terms of service in Russian and English; the sections follow the same order in both. */
import { EDITION_DATE, OPERATOR } from "../operator.ts";
import type { LegalDocument } from "../legal-document.tsx";

export const TERMS_RU: LegalDocument = {
  title: "Пользовательское соглашение",
  edition: `Редакция от ${EDITION_DATE.ru} · сервис QUORIX · ${OPERATOR.site}`,
  sections: [
    {
      heading: "О сервисе",
      body: [
        `QUORIX — онлайн-сервис для разработки программного обеспечения с помощью ИИ-агентов, доступный на сайте ${OPERATOR.site} и в приложении для Windows. Оператор сервиса — ${OPERATOR.nameRu} (далее — «мы»).`,
        "Сервис позволяет вести проекты, ставить задачи агентам в чате, просматривать и применять предложенные изменения кода, работать с файлами и терминалом.",
      ],
    },
    {
      heading: "Принятие условий",
      body: [
        "Регистрируясь или пользуясь сервисом, вы подтверждаете, что прочитали это соглашение и принимаете его целиком. Если вы не согласны с какими-либо условиями, не пользуйтесь сервисом.",
        "Соглашение является публичной офертой. Пользоваться сервисом могут лица, достигшие 18 лет, либо лица от 14 лет с согласия законного представителя.",
      ],
    },
    {
      heading: "Аккаунт и безопасность",
      body: [
        "Для работы нужен аккаунт, привязанный к адресу электронной почты. Вы отвечаете за достоверность указанных данных и за сохранность доступа к почте и паролю.",
        [
          "не передавайте другим лицам пароль, коды из писем и ключи доступа;",
          "выходите из аккаунта на чужих устройствах;",
          "сообщите нам, если заподозрили, что аккаунтом пользуется кто-то другой.",
        ],
        "Действия, совершённые в вашем аккаунте, считаются совершёнными вами, пока вы не сообщили нам о несанкционированном доступе.",
      ],
    },
    {
      heading: "Допустимое использование",
      body: [
        "Вы можете использовать сервис для создания, изучения и сопровождения собственных программ и программ, с которыми вам разрешено работать, в личных и коммерческих целях в пределах выбранного тарифа.",
      ],
    },
    {
      heading: "Запрещённое использование",
      body: [
        "Запрещается использовать сервис для:",
        [
          "создания вредоносных программ, обхода защиты чужих систем и несанкционированного доступа к ним;",
          "нарушения прав третьих лиц, в том числе авторских прав и права на неприкосновенность частной жизни;",
          "рассылки спама, мошенничества и распространения незаконных материалов;",
          "автоматизированной нагрузки на сервис сверх лимитов тарифа, перепродажи доступа и обхода ограничений.",
        ],
      ],
    },
    {
      heading: "Пользовательский контент",
      body: [
        "Код, файлы и сообщения, которые вы загружаете в сервис, остаются вашими. Вы предоставляете нам право хранить и обрабатывать их только в объёме, необходимом для работы сервиса.",
        "Вы гарантируете, что имеете право загружать эти материалы и что их обработка не нарушает права третьих лиц.",
      ],
    },
    {
      heading: "Контент, созданный ИИ",
      body: [
        "Ответы и код, которые создают агенты, формируются автоматически и могут содержать ошибки, уязвимости или неточности. Проверяйте результат перед использованием, особенно перед запуском команд и публикацией.",
        "Права на созданный для вас результат принадлежат вам в той мере, в какой это допускает применимое право.",
      ],
    },
    {
      heading: "Лимиты и оплата",
      body: [
        "Объём работы агентов ограничен лимитами тарифа, которые обновляются по расписанию. Бесплатный тариф предоставляется для знакомства с сервисом.",
        "Платный тариф действует 30 календарных дней с момента подтверждения оплаты. Оплата проходит банковской картой через платёжного партнёра; мы не получаем и не храним данные карты.",
        "Если услуга не была оказана по нашей вине, напишите в поддержку — мы вернём деньги за неиспользованный период.",
      ],
    },
    {
      heading: "Конфиденциальность",
      body: ["Как мы собираем, храним и используем ваши данные, описано в Политике конфиденциальности."],
      link: { href: "/legal/privacy", label: "Политика конфиденциальности" },
    },
    {
      heading: "Ответственность",
      body: [
        "Сервис предоставляется «как есть». Мы стремимся к его бесперебойной работе, но не гарантируем отсутствие перерывов и ошибок.",
        "Мы не отвечаем за убытки, вызванные использованием результатов работы агентов без проверки, а также за действия команд, которые вы разрешили выполнить на своём компьютере. Наша ответственность в любом случае ограничена суммой, уплаченной вами за последний месяц.",
      ],
    },
    {
      heading: "Изменение условий",
      body: [
        "Мы можем изменять соглашение. О существенных изменениях сообщим на сайте или по почте не позднее чем за 7 дней до их вступления в силу. Продолжая пользоваться сервисом, вы принимаете новую редакцию.",
      ],
    },
    {
      heading: "Прекращение",
      body: [
        "Вы можете в любой момент перестать пользоваться сервисом и попросить удалить аккаунт. Мы можем ограничить или прекратить доступ при нарушении этого соглашения, предварительно уведомив вас, если это возможно.",
      ],
    },
    {
      heading: "Контакты",
      body: [`Вопросы по соглашению направляйте на ${OPERATOR.email}. Реквизиты оператора приведены на отдельной странице.`],
      link: { href: "/requisites", label: "Реквизиты" },
    },
  ],
  updated: `Последнее обновление: ${EDITION_DATE.ru}`,
};

export const TERMS_EN: LegalDocument = {
  title: "Terms of Service",
  edition: `Edition of ${EDITION_DATE.en} · QUORIX · ${OPERATOR.site}`,
  sections: [
    {
      heading: "About the service",
      body: [
        `QUORIX is an online service for building software with AI agents, available at ${OPERATOR.site} and as a Windows application. The service is operated by ${OPERATOR.nameEn} ("we").`,
        "It lets you keep projects, give tasks to agents in a chat, review and apply the code changes they propose, and work with files and a terminal.",
      ],
    },
    {
      heading: "Acceptance of terms",
      body: [
        "By creating an account or using the service you confirm that you have read these terms and accept them in full. If you do not agree with any part, please do not use the service.",
        "You must be at least 18 years old, or at least 14 with the consent of a parent or guardian.",
      ],
    },
    {
      heading: "Account and security",
      body: [
        "You need an account tied to an e-mail address. You are responsible for the accuracy of your details and for keeping access to your mailbox and password safe.",
        [
          "do not share your password, e-mailed codes or access keys;",
          "sign out on devices that are not yours;",
          "tell us if you suspect someone else is using your account.",
        ],
        "Actions taken in your account are considered yours until you report unauthorised access.",
      ],
    },
    {
      heading: "Permitted use",
      body: [
        "You may use the service to create, study and maintain your own software, and software you are allowed to work on, for personal and commercial purposes within the limits of your plan.",
      ],
    },
    {
      heading: "Prohibited use",
      body: [
        "You may not use the service to:",
        [
          "create malware, break the protection of other systems or access them without permission;",
          "infringe the rights of others, including copyright and privacy;",
          "send spam, commit fraud or distribute unlawful material;",
          "load the service automatically beyond your plan's limits, resell access or circumvent restrictions.",
        ],
      ],
    },
    {
      heading: "User content",
      body: [
        "Code, files and messages you upload remain yours. You grant us the right to store and process them only as far as needed to run the service.",
        "You confirm that you have the right to upload this material and that processing it does not infringe anyone's rights.",
      ],
    },
    {
      heading: "AI-generated content",
      body: [
        "Answers and code produced by the agents are generated automatically and may contain mistakes, vulnerabilities or inaccuracies. Review the results before you use them, especially before running commands or publishing.",
        "Rights to the results produced for you belong to you to the extent the applicable law allows.",
      ],
    },
    {
      heading: "Limits and payment",
      body: [
        "The agents' work is bounded by your plan's usage limits, which renew on a schedule. The free plan is offered so that you can get to know the service.",
        "A paid plan runs for 30 calendar days from the confirmation of the payment. Payments are made by bank card through our payment partner; we never receive or store card details.",
        "If the service was not provided through our fault, contact support and we will refund the unused period.",
      ],
    },
    {
      heading: "Privacy",
      body: ["How we collect, store and use your data is described in the Privacy Policy."],
      link: { href: "/legal/privacy", label: "Privacy Policy" },
    },
    {
      heading: "Liability",
      body: [
        "The service is provided \"as is\". We work to keep it running without interruption but cannot promise that it is free of outages or errors.",
        "We are not liable for losses caused by using the agents' results without review, or by commands you allowed to run on your computer. In any case our liability is limited to the amount you paid for the last month.",
      ],
    },
    {
      heading: "Changes to the terms",
      body: [
        "We may change these terms. We will announce material changes on the website or by e-mail at least 7 days before they take effect. By continuing to use the service you accept the new edition.",
      ],
    },
    {
      heading: "Termination",
      body: [
        "You may stop using the service at any time and ask us to delete your account. We may restrict or end access if these terms are broken, with notice where possible.",
      ],
    },
    {
      heading: "Contacts",
      body: [`Questions about these terms: ${OPERATOR.email}. The operator's details are on a separate page.`],
      link: { href: "/requisites", label: "Company details" },
    },
  ],
  updated: `Last updated: ${EDITION_DATE.en}`,
};
