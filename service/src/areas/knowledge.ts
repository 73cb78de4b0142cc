import { readFile } from "node:fs/promises";
import path from "node:path";
import type { AppContext, Area } from "../context.ts";
import { badRequest, notFound } from "../http/errors.ts";
import { reqString } from "../http/validate.ts";
import { localProjectByDir } from "../store/projects.ts";
import { realDir, resolveProjectFolder, serverProjectFolders } from "../folders/user-folders.ts";
import { WORKSPACE_PREFIX, workspaceToFs } from "../folders/workspace-paths.ts";
import { walkFolder } from "../folders/walk.ts";
import { isoNow } from "../util.ts";
import { languageOf } from "../engine/script.ts";

/**
 * The project knowledge base: the project's text files cut into chunks of lines and kept in an
 * SQLite full-text table, ranked by BM25 when asked. One index per user and project folder;
 * indexing again replaces it whole.
 */

export const CHUNK_LINES = 40;
export const CHUNK_CHARS = 2400;
export const MAX_INDEXED_FILE = 256 << 10;
export const MAX_INDEXED_FILES = 5000;
const BEST_CHUNKS = 5;

interface SetRow {
  id: number;
  files: number;
  chunks: number;
  indexed_at: string;
}

/** Reads a file as text, or null when it is too big or looks binary (a NUL byte early on). */
async function readTextFile(fsPath: string, size: number): Promise<string | null> {
  if (size > MAX_INDEXED_FILE) return null;
  try {
    const data = await readFile(fsPath);
    if (data.length > MAX_INDEXED_FILE || data.subarray(0, 8192).includes(0)) return null;
    return data.toString("utf8");
  } catch {
    return null; // Gone or unreadable since the listing.
  }
}

export interface Chunk {
  start: number;
  end: number;
  text: string;
}

/** Cuts a text into runs of at most CHUNK_LINES lines and about CHUNK_CHARS characters; blank runs are dropped. */
export function chunkText(text: string): Chunk[] {
  const lines = text.split(/\r?\n/);
  const chunks: Chunk[] = [];
  let start = 0;
  while (start < lines.length) {
    let end = start;
    let chars = 0;
    while (end < lines.length && end - start < CHUNK_LINES && (chars === 0 || chars + lines[end]!.length <= CHUNK_CHARS)) {
      chars += lines[end]!.length + 1;
      end++;
    }
    const body = lines.slice(start, end).join("\n");
    if (body.trim() !== "") chunks.push({ start: start + 1, end, text: body.slice(0, CHUNK_CHARS * 2) });
    start = end;
  }
  return chunks;
}

/** Words that occur in nearly every question and would make every chunk a match. */
const STOP_WORDS = new Set([
  "the", "and", "for", "with", "how", "does", "what", "where", "which", "who", "why", "when", "are", "was", "is", "in", "of", "to", "an", "it", "do", "on", "by", "this", "that", "from", "can",
  "как", "что", "где", "это", "для", "при", "или", "на", "по", "из", "не", "ли", "мы", "вы", "он", "она", "они", "его", "какой", "какая", "какие", "зачем", "почему",
]);

/** Query words as full-text terms: letters and digits only, so no query syntax reaches the index. */
export function queryTerms(query: string): string[] {
  const words = query.toLowerCase().match(/[\p{L}\p{N}_]+/gu) ?? [];
  const useful = words.filter((word) => word.length >= 2 && !STOP_WORDS.has(word));
  // A question made only of common words still searches for them rather than for nothing.
  return [...new Set(useful.length > 0 ? useful : words.filter((word) => word.length >= 2))].slice(0, 16);
}

/** Longer words also match as prefixes ("invoice" finds "invoices"); short ones only whole. */
function matchExpression(terms: string[]): string {
  return terms.map((term) => `"${term.replace(/"/g, '""')}"${term.length >= 4 ? "*" : ""}`).join(" OR ");
}

function findSet(ctx: AppContext, userId: string, projectDir: string): SetRow | null {
  return (ctx.db.prepare("SELECT id, files, chunks, indexed_at FROM kb_sets WHERE user_id = ? AND project_dir = ?").get(userId, projectDir) as SetRow | undefined) ?? null;
}

/** Files read at once while indexing; reading goes on beside other requests. */
const READ_CONCURRENCY = 16;

export async function indexProject(ctx: AppContext, userId: string, projectDir: string, fsPath: string): Promise<{ files: number; chunks: number; indexed_at: string }> {
  const { entries } = walkFolder(fsPath, { sizes: true, maxEntries: MAX_INDEXED_FILES * 4 });
  const files = entries.filter((entry) => entry.type === "file" && entry.size <= MAX_INDEXED_FILE);
  const texts: (string | null)[] = new Array(files.length).fill(null);
  let next = 0;
  await Promise.all(Array.from({ length: READ_CONCURRENCY }, async () => {
    while (next < files.length) {
      const index = next++;
      texts[index] = await readTextFile(files[index]!.fsPath, files[index]!.size);
    }
  }));
  const docs: { path: string; chunks: Chunk[] }[] = [];
  files.forEach((entry, index) => {
    const text = texts[index];
    if (text !== null && text !== undefined && docs.length < MAX_INDEXED_FILES) docs.push({ path: entry.path, chunks: chunkText(text) });
  });
  const indexedAt = isoNow(ctx.now());
  const chunkCount = docs.reduce((sum, doc) => sum + doc.chunks.length, 0);
  ctx.db.transaction(() => {
    ctx.db.prepare("DELETE FROM kb_sets WHERE user_id = ? AND project_dir = ?").run(userId, projectDir);
    // Indexes of the user's deleted projects go too (their chunks with them, by trigger).
    ctx.db.prepare(`DELETE FROM kb_sets WHERE user_id = ? AND NOT EXISTS (SELECT 1 FROM projects p
      WHERE p.user_id = kb_sets.user_id AND substr(kb_sets.project_dir, -length(p.id) - 1) = '#' || p.id)`).run(userId);
    const setId = Number(ctx.db.prepare("INSERT INTO kb_sets (user_id, project_dir, files, chunks, indexed_at) VALUES (?, ?, ?, ?, ?)")
      .run(userId, projectDir, docs.length, chunkCount, indexedAt).lastInsertRowid);
    const insert = ctx.db.prepare("INSERT INTO kb_chunks (body, path, set_id, start_line, end_line) VALUES (?, ?, ?, ?, ?)");
    for (const doc of docs) for (const chunk of doc.chunks) insert.run(`${doc.path}\n${chunk.text}`, doc.path, setId, chunk.start, chunk.end);
  })();
  return { files: docs.length, chunks: chunkCount, indexed_at: indexedAt };
}

interface Hit {
  path: string;
  start_line: number;
  end_line: number;
  body: string;
  score: number;
}

export function searchSet(ctx: AppContext, setId: number, query: string, limit = BEST_CHUNKS): Hit[] {
  const terms = queryTerms(query);
  if (terms.length === 0) return [];
  // "rank" is BM25 here; ordering by the rank column lets the full-text engine sort as it scans.
  const rows = ctx.db.prepare(`SELECT path, start_line, end_line, body, rank AS score FROM kb_chunks
    WHERE kb_chunks MATCH ? AND set_id = ? ORDER BY rank LIMIT ?`).all(matchExpression(terms), setId, limit) as Hit[];
  return rows.map((row) => ({ ...row, score: Math.round(-row.score * 1000) / 1000 }));
}

/** A few lines of a chunk that hold query words (the first lines when none does). */
function excerpt(body: string, terms: string[]): string {
  const lines = body.split("\n").slice(1);
  const hits = lines.filter((line) => terms.some((term) => line.toLowerCase().includes(term)));
  return (hits.length > 0 ? hits : lines).slice(0, 6).map((line) => line.slice(0, 200)).join("\n");
}

export function composeAnswer(query: string, hits: Hit[]): string {
  const ru = languageOf(query) === "ru";
  if (hits.length === 0) {
    return ru ? "В файлах проекта ничего не нашлось по этому вопросу." : "Nothing in the project's files matches this question.";
  }
  const terms = queryTerms(query);
  const parts = [ru ? `Вот что нашлось в файлах проекта (${hits.length}):` : `Here is what the project's files say (${hits.length} matches):`];
  for (const hit of hits) {
    parts.push(`**${hit.path}** (${ru ? "строки" : "lines"} ${hit.start_line}–${hit.end_line}):\n\`\`\`\n${excerpt(hit.body, terms)}\n\`\`\``);
  }
  return parts.join("\n\n");
}

/** A folder the knowledge base may read, and the key its index is kept under. */
interface KnowledgeFolder {
  fsPath: string;
  /**
   * The index is kept per project, not only per folder name: a deleted project's folder name can
   * be given to a new project, which must not inherit the old index.
   */
  key: string;
}

function isInside(base: string, target: string): boolean {
  return target === base || target.startsWith(base + path.sep);
}

/**
 * The folder behind a project folder the interface names. The knowledge base reads only inside
 * the account's own server project folders. A local project's folder is a path the client typed:
 * it belongs on the person's own computer and is indexed there, and read here it could be any
 * folder of this machine, another account's project folder included. Such a project answers
 * 400 "local_project", decided from the stored path before the disk is touched, so the answer
 * tells nothing about what exists outside. The one exception is a local folder that really lies
 * inside one of the account's own project folders (checked again with every link resolved).
 */
function knowledgeFolder(ctx: AppContext, userId: string, projectDir: string): KnowledgeFolder {
  const text = projectDir.trim();
  if (text.startsWith(`${WORKSPACE_PREFIX}/`)) {
    const folder = resolveProjectFolder(ctx, userId, "project_dir", text);
    return { fsPath: folder.fsPath, key: `${folder.interfacePath}#${folder.folder.project.id}` };
  }
  const row = localProjectByDir(ctx, userId, text);
  if (!row) throw notFound();
  // A public service's disk is not the person's computer at all.
  if (ctx.options.allowPublic || !path.isAbsolute(text)) throw badRequest("local_project");
  const own = serverProjectFolders(ctx, userId);
  const named = path.resolve(text);
  const within = (target: string, spellings: (folder: (typeof own)[number]) => (string | null)[]) =>
    own.some((folder) => spellings(folder).some((base) => base !== null && isInside(base, target)));
  if (!within(named, (folder) => [folder.fsPath, workspaceToFs(ctx, folder.interfacePath)])) throw badRequest("local_project");
  const fsPath = realDir(named);
  if (!fsPath) throw notFound("folder_missing");
  if (!within(fsPath, (folder) => [folder.fsPath])) throw badRequest("local_project");
  return { fsPath, key: `${row.project_dir}#${row.id}` };
}

export const knowledgeArea: Area = {
  name: "knowledge",
  register(ctx) {
    const { api } = ctx.router;

    api.get("/projects/knowledge/status", (req) => {
      const folder = knowledgeFolder(ctx, req.user!.id, req.query.get("project_dir") ?? "");
      const set = findSet(ctx, req.user!.id, folder.key);
      return set ? { indexed: true, files: set.files, chunks: set.chunks, indexed_at: set.indexed_at } : { indexed: false, files: 0, chunks: 0, indexed_at: null };
    });

    api.post("/projects/knowledge/index", async (req) => {
      const folder = knowledgeFolder(ctx, req.user!.id, reqString(req.body, "project_dir", { max: 1024 }));
      return indexProject(ctx, req.user!.id, folder.key, folder.fsPath);
    });

    api.post("/projects/knowledge/ask", async (req) => {
      const query = reqString(req.body, "query", { max: 2000 });
      const folder = knowledgeFolder(ctx, req.user!.id, reqString(req.body, "project_dir", { max: 1024 }));
      // A question before any indexing indexes first: the desktop never runs the automatic indexing.
      const key = folder.key;
      let set = findSet(ctx, req.user!.id, key);
      if (!set) {
        await indexProject(ctx, req.user!.id, key, folder.fsPath);
        set = findSet(ctx, req.user!.id, key)!;
      }
      const hits = searchSet(ctx, set.id, query);
      const sources: { file_path: string; start_line: number; end_line: number; score: number }[] = [];
      for (const hit of hits) {
        if (!sources.some((source) => source.file_path === hit.path)) sources.push({ file_path: hit.path, start_line: hit.start_line, end_line: hit.end_line, score: hit.score });
      }
      return { answer: composeAnswer(query, hits), sources };
    });
  },
};
