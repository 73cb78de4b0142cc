import { mountPage } from "../../../components/frame.tsx";
import { SitePage } from "../../../components/site-page.tsx";
import { DevicePage } from "./device-page.tsx";

mountPage(() => (
  <SitePage>
    <DevicePage />
  </SitePage>
));
