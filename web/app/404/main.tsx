import { mountPage } from "../../components/frame.tsx";
import { SitePage } from "../../components/site-page.tsx";
import { NotFound } from "./not-found.tsx";

mountPage(() => (
  <SitePage>
    <NotFound />
  </SitePage>
));
