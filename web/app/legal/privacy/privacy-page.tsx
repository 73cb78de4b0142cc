import { LegalPage } from "../legal-document.tsx";
import { PRIVACY_EN, PRIVACY_RU } from "./privacy-text.ts";

export function PrivacyPage() {
  return <LegalPage ru={PRIVACY_RU} en={PRIVACY_EN} />;
}
