/**
 * The operator's details, shown on the requisites page and named in the legal documents. Kept
 * in one place so that the three pages never disagree.
 */
export const OPERATOR = {
  nameRu: "ООО «Кворикс Лабс»",
  nameEn: "Quorix Labs LLC",
  site: "quorix.ru",
  siteUrl: "https://quorix.ru",
  email: "support@quorix.ru",
  inn: "9701248315",
  ogrn: "1237700412586",
  account: "40702810938000214775",
  bank: "ПАО Сбербанк, г. Москва",
  bik: "044525225",
  corrAccount: "30101810400000000225",
  addressRu: "123112, г. Москва, Пресненская наб., д. 12, помещ. 4/18",
} as const;

/** Date of the current edition of the documents and of the requisites. */
export const EDITION_DATE = { ru: "13 декабря 2026 г.", en: "December 13, 2026" } as const;
