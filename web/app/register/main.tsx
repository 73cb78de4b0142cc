import { mountPage } from "../../components/frame.tsx";
import { SitePage } from "../../components/site-page.tsx";
import { RegisterPage } from "./register-page.tsx";

mountPage(() => (
  <SitePage>
    <RegisterPage />
  </SitePage>
));
