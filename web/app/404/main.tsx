import { mountPage } from "../../components/frame.tsx";
import { NotFound } from "./not-found.tsx";

mountPage(() => <NotFound />);
