import { LegalPage } from "../legal-document.tsx";
import { TERMS_EN, TERMS_RU } from "./terms-text.ts";

export function TermsPage() {
  return <LegalPage ru={TERMS_RU} en={TERMS_EN} />;
}
