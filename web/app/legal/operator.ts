/**
 * The operator's details, shown on the requisites page and named in the legal documents. Kept
 * in one place so that the three pages never disagree.
 *
 * They belong to whoever runs the service: a deployer names a JSON file with their own details in
 * `QUORIX_OPERATOR_FILE` when building (see the README). The values below are only the example
 * a build without that file shows, and each of them says so, so that nobody mistakes them for a
 * real company, account or bank.
 */
const EXAMPLE = {
  nameRu: "ООО «Пример оператора» (образец)",
  nameEn: "Example Operator LLC (sample)",
  site: "example.com",
  siteUrl: "https://example.com",
  email: "support@example.com",
  inn: "0000000000 (образец)",
  ogrn: "0000000000000 (образец)",
  account: "00000000000000000000 (образец)",
  bank: "Банк-образец",
  bik: "000000000 (образец)",
  corrAccount: "00000000000000000000 (образец)",
  addressRu: "Адрес оператора (образец)",
} as const;

type OperatorDetails = { readonly [K in keyof typeof EXAMPLE]: string };

// Undeclared in builds that do not define it (the render corpus page): then the example applies.
const deployed = typeof __QUORIX_OPERATOR__ === "undefined" ? null : __QUORIX_OPERATOR__;

/** True when the build carries no deployer details and the pages show the example. */
export const OPERATOR_IS_EXAMPLE: boolean = deployed === null;

export const OPERATOR: OperatorDetails = { ...EXAMPLE, ...(deployed ?? {}) };

/** Date of the current edition of the documents and of the requisites. */
export const EDITION_DATE = { ru: "13 декабря 2026 г.", en: "December 13, 2026" } as const;
