/** The "Export to Markdown" entry of a chat's menu in the sidebar. */
import { FileDown } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { exportChat } from "./export-chat.ts";

export function ExportChatMenuItem(props: { chatId: string; onDone: () => void }) {
  return (
    <button
      type="button"
      role="menuitem"
      onClick={() => {
        props.onDone();
        void exportChat(props.chatId);
      }}
    >
      <FileDown size={14} aria-hidden /> {t("exportChat")}
    </button>
  );
}
