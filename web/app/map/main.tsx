import { mountPage } from "../../components/frame.tsx";
import { MapPage } from "./map-page.tsx";

mountPage(() => <MapPage />);
