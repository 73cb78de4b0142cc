import type { Area } from "../context.ts";
import { HttpError, invalid, tooMany } from "../http/errors.ts";
import { Reply } from "../http/router.ts";
import { leadMagnetPdf } from "../commerce/lead-pdf.ts";
import { isoNow, hash32 } from "../util.ts";
import { mailAvailable } from "./mail.ts";

/** The e-mail rule of the landing page's two forms. */
export const LANDING_EMAIL_RULE = /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/;

const IDEAS: { ru: string; en: string }[] = [
  { ru: "Бот, который собирает вопросы клиентов и отвечает по вашей документации.", en: "A bot that collects customer questions and answers them from your docs." },
  { ru: "Трекер цен, который пишет, когда товар дешевеет.", en: "A price tracker that writes to you when a product gets cheaper." },
  { ru: "Дашборд личных финансов из выгрузок банка.", en: "A personal finance dashboard built from bank exports." },
  { ru: "Сервис коротких ссылок со статистикой переходов.", en: "A link shortener with click statistics." },
  { ru: "Помощник код-ревью, который комментирует pull request'ы.", en: "A code-review helper that comments on pull requests." },
  { ru: "Трекер привычек с напоминаниями и недельными графиками.", en: "A habit tracker with reminders and weekly charts." },
  { ru: "Поиск по заметкам команды с ответами ИИ.", en: "A search over your team's notes with AI answers." },
];

function readLandingEmail(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const email = value.trim().toLowerCase();
  return email.length <= 254 && LANDING_EMAIL_RULE.test(email) ? email : null;
}

/** The landing page's free PDF and the daily idea by e-mail. */
export const landingFormsArea: Area = {
  name: "landing-forms",
  register(ctx) {
    const { api } = ctx.router;

    api.post("/lead-magnet", (req) => {
      const email = readLandingEmail(req.body.email);
      if (!email) throw invalid("email", "must be a valid e-mail address");
      // One record per address and day is enough to know who asked; repeats add nothing.
      const since = isoNow(ctx.now() - 86_400_000);
      if (!ctx.db.prepare("SELECT 1 FROM lead_requests WHERE email = ? AND ts > ?").get(email, since)) {
        ctx.db.prepare("INSERT INTO lead_requests (email, ts) VALUES (?, ?)").run(email, isoNow(ctx.now()));
      }
      return { ok: true, download_url: `${ctx.origin()}/api/lead-magnet/ideas.pdf` };
    }, { auth: "none", bodyLimit: 4096 });

    api.get("/lead-magnet/ideas.pdf", () => new Reply(200, leadMagnetPdf(), {
      "Content-Disposition": 'attachment; filename="lead-magnet-ideas.pdf"', "Cache-Control": "public, max-age=3600",
    }, "application/pdf"), { auth: "none" });

    api.post("/ideas/send", (req) => {
      const email = readLandingEmail(req.body.email);
      if (!email) throw new HttpError(400, "invalid_email");
      const language = req.body.language === "en" ? "en" : "ru";
      if (!mailAvailable(ctx)) throw new HttpError(503, "mail_unavailable");
      const now = ctx.now();
      const day = isoNow(now).slice(0, 10);
      const inserted = ctx.db.prepare("INSERT OR IGNORE INTO idea_sends (email, day, language, ts) VALUES (?, ?, ?, ?)").run(email, day, language, isoNow(now)).changes;
      if (inserted === 0) {
        const nextDay = Date.parse(`${day}T00:00:00Z`) + 86_400_000;
        throw tooMany("already_sent_today", (nextDay - now) / 1000);
      }
      const idea = IDEAS[hash32(day) % IDEAS.length]!;
      const subject = language === "en" ? `QUORIX: idea of the day — ${idea.en}` : `QUORIX: идея дня — ${idea.ru}`;
      ctx.db.prepare("INSERT INTO dev_mailbox (email, subject, purpose, code, ts) VALUES (?, ?, 'idea', '', ?)").run(email, subject, isoNow(now));
      return { ok: true };
    }, { auth: "none", bodyLimit: 4096 });
  },
};
