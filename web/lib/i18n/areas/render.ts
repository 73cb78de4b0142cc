import { defineTexts } from "./define.ts";

/** Texts of the workspace's render area (how agent output is drawn in the chat). */
export const renderTexts = defineTexts({
  ru: {
    renderMessages: "Сообщения чата",
    renderImageLoad: "Показать изображение",
    renderImageHint: "Изображения из сети загружаются только по нажатию",
    renderImageRefused: "Изображение по этому адресу не показывается",
    renderApproveTip: "Выполнить (Ctrl+Enter)",
    renderRejectTip: "Отменить (Esc)",
    renderDecisionLabel: "Ожидает вашего решения",
    // The unit after the reasoning token count: Russian abbreviates it, so one form serves every count.
    renderReasoningTokens: "ток.",
    renderToolWrite: "запись",
    renderToolPlan: "план",
    renderFootnoteBack: "К сноске в тексте",
  },
  en: {
    renderMessages: "Chat messages",
    renderImageLoad: "Show image",
    renderImageHint: "Images from the web load only when you click",
    renderImageRefused: "An image at this address is not shown",
    renderApproveTip: "Run (Ctrl+Enter)",
    renderRejectTip: "Cancel (Esc)",
    renderDecisionLabel: "Waiting for your decision",
    renderReasoningTokens: "token|tokens",
    renderToolWrite: "write",
    renderToolPlan: "plan",
    renderFootnoteBack: "Back to the reference",
  },
});
