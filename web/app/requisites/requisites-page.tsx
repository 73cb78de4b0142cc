/**
 * "/requisites": the operator's details and prices in the interface language. The operator's own
 * details (name, address, account numbers) are shown as the operator wrote them; in English the
 * operator's English name is used when there is one.
 */
import { Fragment } from "preact";
import { SitePage } from "../../components/site-page.tsx";
import { locale, t, type DictKey } from "../../lib/i18n/index.ts";
import { formatRoubles } from "../../lib/format.ts";
import { EDITION_DATE, OPERATOR, OPERATOR_IS_EXAMPLE } from "../legal/operator.ts";
import "../legal/legal.css";

const DETAILS: readonly (readonly [DictKey, string])[] = [
  ["reqName", OPERATOR.nameRu],
  ["reqSite", OPERATOR.site],
  ["reqEmail", OPERATOR.email],
  ["reqAddress", OPERATOR.addressRu],
  ["reqInn", OPERATOR.inn],
  ["reqOgrn", OPERATOR.ogrn],
  ["reqAccount", OPERATOR.account],
  ["reqBank", OPERATOR.bank],
  ["reqBik", OPERATOR.bik],
  ["reqCorrAccount", OPERATOR.corrAccount],
];

export const REQUISITE_PLANS: readonly (readonly [name: DictKey, price: number])[] = [
  ["planNameFree", 0],
  ["planNameStart", 1000],
  ["planNameBasic", 3000],
  ["planNamePro", 7000],
  ["planNameBusiness", 15000],
];

export function RequisitesPage() {
  const english = locale.value === "en";
  const name = english && OPERATOR.nameEn ? OPERATOR.nameEn : OPERATOR.nameRu;
  return (
    <SitePage>
      <article class="requisites">
        <h1>{t("reqTitle")}</h1>
        <p class="requisites-lead">{t("reqLead", { name: OPERATOR.site, date: EDITION_DATE[english ? "en" : "ru"] })}</p>

        <h2>{t("reqOperator")}</h2>
        {OPERATOR_IS_EXAMPLE ? <p class="requisites-example">{t("reqExample")}</p> : null}
        <dl>
          {DETAILS.map(([label, value]) => (
            <Fragment key={label}>
              <dt>{t(label)}</dt>
              <dd>{label === "reqName" ? name : value}</dd>
            </Fragment>
          ))}
        </dl>

        <h2>{t("reqServices")}</h2>
        <p>{t("reqServicesText")}</p>

        <h2>{t("reqPlans")}</h2>
        <table>
          <thead>
            <tr>
              <th>{t("reqPlan")}</th>
              <th>{t("reqPricePerMonth")}</th>
            </tr>
          </thead>
          <tbody>
            {REQUISITE_PLANS.map(([plan, price]) => (
              <tr key={plan}>
                <td>{t(plan)}</td>
                <td>{formatRoubles(price)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p>{t("reqTerm")}</p>

        <h2>{t("reqPayment")}</h2>
        <p>{t("reqPaymentText")}</p>

        <h2>{t("reqSupport")}</h2>
        <p>
          {t("reqSupportText", { what: OPERATOR.email })}
          <a href="/legal/terms">{t("reqTermsLink")}</a>.
        </p>
      </article>
    </SitePage>
  );
}
