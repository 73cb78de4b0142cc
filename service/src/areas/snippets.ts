import type { Area } from "../context.ts";
import { invalid, notFound } from "../http/errors.ts";
import { optString, reqString } from "../http/validate.ts";
import { isoNow, newId } from "../util.ts";

export const MAX_SNIPPET_CHARS = 200_000;
export const MAX_SNIPPETS_PER_USER = 1000;

interface SnippetRow {
  id: string;
  name: string;
  language: string;
  content: string;
  created_at: string;
  updated_at: string;
}

function readContent(value: unknown, required: boolean): string | undefined {
  if (value === undefined || value === null) {
    if (required) throw invalid("content", "required");
    return undefined;
  }
  if (typeof value !== "string") throw invalid("content", "must be a string");
  if (value.length > MAX_SNIPPET_CHARS) throw invalid("content", `must be at most ${MAX_SNIPPET_CHARS} characters`);
  return value;
}

/** The user's code snippets, newest first. */
export const snippetsArea: Area = {
  name: "snippets",
  register(ctx) {
    const { api } = ctx.router;
    const own = (userId: string, id: string): SnippetRow => {
      const row = ctx.db.prepare("SELECT id, name, language, content, created_at, updated_at FROM snippets WHERE id = ? AND user_id = ?").get(id, userId) as SnippetRow | undefined;
      if (!row) throw notFound();
      return row;
    };

    api.get("/snippets", (req): SnippetRow[] => ctx.db.prepare(`SELECT id, name, language, content, created_at, updated_at FROM snippets
      WHERE user_id = ? ORDER BY created_at DESC, rowid DESC`).all(req.user!.id) as SnippetRow[]);

    api.post("/snippets", (req): SnippetRow => {
      const name = reqString(req.body, "name", { max: 64 });
      const language = optString(req.body, "language", { max: 32 }) ?? "";
      const content = readContent(req.body.content, true)!;
      const count = (ctx.db.prepare("SELECT COUNT(*) AS n FROM snippets WHERE user_id = ?").get(req.user!.id) as { n: number }).n;
      if (count >= MAX_SNIPPETS_PER_USER) throw invalid("snippets", `at most ${MAX_SNIPPETS_PER_USER} per account`);
      const now = isoNow(ctx.now());
      const row: SnippetRow = { id: newId("snp"), name, language, content, created_at: now, updated_at: now };
      ctx.db.prepare("INSERT INTO snippets (id, user_id, name, language, content, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .run(row.id, req.user!.id, name, language, content, now, now);
      return row;
    }, { bodyLimit: MAX_SNIPPET_CHARS * 4 + 4096 });

    api.get("/snippets/:id", (req) => own(req.user!.id, req.params.id!));

    api.put("/snippets/:id", (req): SnippetRow => {
      const row = own(req.user!.id, req.params.id!);
      const name = req.body.name === undefined ? row.name : reqString(req.body, "name", { max: 64 });
      const language = optString(req.body, "language", { max: 32 }) ?? row.language;
      const content = readContent(req.body.content, false) ?? row.content;
      const now = isoNow(ctx.now());
      ctx.db.prepare("UPDATE snippets SET name = ?, language = ?, content = ?, updated_at = ? WHERE id = ?").run(name, language, content, now, row.id);
      return { ...row, name, language, content, updated_at: now };
    }, { bodyLimit: MAX_SNIPPET_CHARS * 4 + 4096 });

    api.del("/snippets/:id", (req) => {
      const row = own(req.user!.id, req.params.id!);
      ctx.db.prepare("DELETE FROM snippets WHERE id = ?").run(row.id);
      return { ok: true };
    });
  },
};
