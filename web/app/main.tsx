import { mountPage } from "../components/frame.tsx";
import { Placeholder } from "./placeholder.tsx";

mountPage(() => <Placeholder name="landing" />);
