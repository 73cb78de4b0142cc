import { mountPage } from "../../../components/frame.tsx";
import { PrivacyPage } from "./privacy-page.tsx";

mountPage(() => <PrivacyPage />);
