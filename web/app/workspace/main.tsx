import { mountPage } from "../../components/frame.tsx";
import { WorkspacePage } from "./shell/workspace-page.tsx";

mountPage(() => <WorkspacePage />);
