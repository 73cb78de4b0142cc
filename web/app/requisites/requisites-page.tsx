/**
 * "/requisites": the operator's details and prices, in Russian only (they are published for
 * the payment provider and Russian consumer law, not translated interface text).
 */
import { Fragment } from "preact";
import { SitePage } from "../../components/site-page.tsx";
import { EDITION_DATE, OPERATOR, OPERATOR_IS_EXAMPLE } from "../legal/operator.ts";
import "../legal/legal.css";

const DETAILS: readonly (readonly [string, string])[] = [
  ["Наименование", OPERATOR.nameRu],
  ["Сайт", OPERATOR.site],
  ["Электронная почта", OPERATOR.email],
  ["Юридический адрес", OPERATOR.addressRu],
  ["ИНН", OPERATOR.inn],
  ["ОГРН", OPERATOR.ogrn],
  ["Расчётный счёт", OPERATOR.account],
  ["Банк", OPERATOR.bank],
  ["БИК", OPERATOR.bik],
  ["Корр. счёт", OPERATOR.corrAccount],
];

export const REQUISITE_PLANS: readonly (readonly [name: string, price: string])[] = [
  ["Free", "0 ₽"],
  ["Старт", "1 000 ₽"],
  ["Базовый", "3 000 ₽"],
  ["Про", "7 000 ₽"],
  ["Бизнес", "15 000 ₽"],
];

export function RequisitesPage() {
  return (
    <SitePage>
      <article class="requisites">
        <h1>Реквизиты и контактная информация</h1>
        <p class="requisites-lead">
          {`Сервис QUORIX · ${OPERATOR.site} · последнее обновление ${EDITION_DATE.ru}`}
        </p>

        <h2>Оператор сервиса</h2>
        {OPERATOR_IS_EXAMPLE ? (
          <p class="requisites-example">
            Это образец реквизитов: сайт собран без данных оператора. Оператор сервиса указывает свои реквизиты при
            сборке сайта.
          </p>
        ) : null}
        <dl>
          {DETAILS.map(([label, value]) => (
            <Fragment key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </Fragment>
          ))}
        </dl>

        <h2>Описание услуг</h2>
        <p>
          QUORIX — онлайн-среда разработки программного обеспечения с ИИ-агентами. Пользователь описывает задачу в
          чате, а агенты планируют работу, пишут и проверяют код, запускают команды и тесты и показывают результат.
          Услуга оказывается дистанционно через сайт и приложение для Windows по подписке на выбранный тариф;
          тариф определяет объём доступной работы агентов.
        </p>

        <h2>Тарифы и цены</h2>
        <table>
          <thead>
            <tr>
              <th>Тариф</th>
              <th>Цена в месяц</th>
            </tr>
          </thead>
          <tbody>
            {REQUISITE_PLANS.map(([name, price]) => (
              <tr key={name}>
                <td>{name}</td>
                <td>{price}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p>Срок действия платной подписки — 30 календарных дней.</p>

        <h2>Способ оплаты</h2>
        <p>
          Оплата принимается банковскими картами через платёжного партнёра на защищённой странице оплаты; данные
          карты не передаются оператору сервиса. Тариф подключается автоматически сразу после подтверждения платежа.
        </p>

        <h2>Поддержка</h2>
        <p>
          {`По вопросам работы сервиса, возврата средств и обработки персональных данных пишите на ${OPERATOR.email}. Мы отвечаем в течение 2 рабочих дней. Условия оказания услуг изложены в `}
          <a href="/legal/terms">Пользовательском соглашении</a>.
        </p>
      </article>
    </SitePage>
  );
}
