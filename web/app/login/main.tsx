import { mountPage } from "../../components/frame.tsx";
import { SitePage } from "../../components/site-page.tsx";
import { LoginPage } from "./login-page.tsx";

mountPage(() => (
  <SitePage>
    <LoginPage />
  </SitePage>
));
