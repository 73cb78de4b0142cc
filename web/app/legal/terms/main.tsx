import { mountPage } from "../../../components/frame.tsx";
import { TermsPage } from "./terms-page.tsx";

mountPage(() => <TermsPage />);
