import { mountPage } from "../../components/frame.tsx";
import { SitePage } from "../../components/site-page.tsx";
import { PartnersPage } from "./partners-page.tsx";

mountPage(() => (
  <SitePage>
    <PartnersPage />
  </SitePage>
));
