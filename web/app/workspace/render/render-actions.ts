/**
 * What rendered markdown may do besides showing text. Code blocks read it from context so that a
 * block's virtual DOM can be memoised by its source alone, whatever the handlers are.
 */
import { createContext } from "preact";
import type { ApplyCodeRequest } from "./message-list-props.ts";

export interface RenderActions {
  /** Whether code blocks offer "apply to file" here (not in tool groups or the streamed text). */
  applyEnabled: boolean;
  onApplyCode?: (request: ApplyCodeRequest) => void;
}

export const RenderActionsContext = createContext<RenderActions>({ applyEnabled: false });
