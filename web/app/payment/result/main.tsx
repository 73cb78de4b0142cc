import { mountPage } from "../../../components/frame.tsx";
import { PaymentResultPage } from "./payment-result-page.tsx";

mountPage(() => <PaymentResultPage />);
