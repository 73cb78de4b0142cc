import { mountPage } from "../../components/frame.tsx";
import { RequisitesPage } from "./requisites-page.tsx";

mountPage(() => <RequisitesPage />);
