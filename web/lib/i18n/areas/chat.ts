import { defineTexts } from "./define.ts";

/** Texts of the workspace's chat area. */
export const chatTexts = defineTexts({
  ru: {
    chatSend: "Отправить",
    chatRequestRejected: "Запрос отклонён сервером: проверьте корректность данных (сообщение не должно быть пустым).",
    chatMessages: "Сообщения чата",
  },
  en: {
    chatSend: "Send",
    chatRequestRejected: "Request rejected by the server: check your input (the message must not be empty).",
    chatMessages: "Chat messages",
  },
});
