import { afterEach, describe, expect, it } from "vitest";
import { locale, t } from "../../../lib/i18n/index.ts";
import { failureCause } from "./failure-reason.ts";

/** The cause as the notice reads it in the current language. */
function failureText(task: Parameters<typeof failureCause>[0]): string {
  const cause = failureCause(task);
  return typeof cause === "string" ? cause : t(cause.key);
}

afterEach(() => {
  locale.value = "ru";
});

describe("why a task failed, in the end notice", () => {
  it.each([
    { case: "the service's own sentence as it came", lang: "en", task: { last_error: "Check failed: npm test → exit 1", failure_reason: "verification_failed" }, want: "Check failed: npm test → exit 1" },
    { case: "a refused command", lang: "ru", task: { last_error: null, failure_reason: "command_refused" }, want: "команда была отклонена" },
    { case: "a refused command in English", lang: "en", task: { last_error: null, failure_reason: "command_refused" }, want: "a command was refused" },
    { case: "rejected changes", lang: "en", task: { last_error: "", failure_reason: "changes_rejected" }, want: "all the changes were rejected" },
    { case: "failed writes", lang: "ru", task: { failure_reason: "write_failed" }, want: "не удалось записать файлы" },
    { case: "a code in the message itself", lang: "en", task: { last_error: "local_project", failure_reason: null }, want: "the project lives on your computer, not on the server" },
    { case: "an unknown code, never shown raw", lang: "en", task: { last_error: "quota_gone_wild", failure_reason: "something_new" }, want: "—" },
    { case: "nothing at all", lang: "en", task: {}, want: "—" },
    { case: "not a text", lang: "en", task: { last_error: 42, failure_reason: { code: "command_refused" } }, want: "—" },
  ] as const)("$case", ({ lang, task, want }) => {
    locale.value = lang;
    expect(failureText(task)).toBe(want);
  });
});
