import { defineTexts } from "./define.ts";

/** Texts of the account pages beyond the site table: field labels and messages, the site's 404, the payment's outcome. */
export const accountTexts = defineTexts({
  ru: {
    accountNameLabel: "Имя",
    accountWorkspaceShort: "Рабочая среда",
    accountEmailInvalid: "Проверьте адрес: нужен вид name@example.com",
    accountPasswordMissing: "Введите пароль",
    accountPasswordsDiffer: "Пароли не совпадают",
    notFoundTitle: "Такой страницы нет",
    notFoundText: "Возможно, ссылка устарела или в адресе опечатка.",
    notFoundHome: "На главную",
    paymentPlan: "Тариф: {plan}",
    paymentUntil: "Действует до {date}",
    paymentReceipt: "Чек об оплате",
  },
  en: {
    accountNameLabel: "Name",
    accountWorkspaceShort: "Workspace",
    accountEmailInvalid: "Check the address: it should look like name@example.com",
    accountPasswordsDiffer: "Passwords do not match",
    accountPasswordMissing: "Enter your password",
    notFoundTitle: "There is no such page",
    notFoundText: "The link may be out of date, or the address may have a typo.",
    notFoundHome: "Go to the home page",
    paymentPlan: "Plan: {plan}",
    paymentUntil: "Active until {date}",
    paymentReceipt: "Payment receipt",
  },
});
