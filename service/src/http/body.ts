import type { IncomingMessage } from "node:http";
import { HttpError, tooLarge } from "./errors.ts";
import type { Body } from "./validate.ts";

/**
 * Reads a request body as a JSON object within a size limit. The whole body is read before any
 * handler runs, so a client that disconnects mid-request never leaves a half-done write behind.
 */
export async function readJsonBody(req: IncomingMessage, limit: number): Promise<Body> {
  const declared = Number(req.headers["content-length"] ?? "NaN");
  if (Number.isFinite(declared) && declared > limit) {
    req.resume();
    throw tooLarge();
  }
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > limit) {
      req.resume();
      throw tooLarge();
    }
    chunks.push(chunk);
  }
  if (size === 0) return {};
  const type = String(req.headers["content-type"] ?? "").toLowerCase();
  // Only JSON is accepted, which also keeps cross-site form posts (text/plain) out.
  if (!type.startsWith("application/json")) throw new HttpError(415, "unsupported_media_type");
  let parsed: unknown;
  try {
    parsed = JSON.parse(Buffer.concat(chunks).toString("utf8"));
  } catch {
    throw new HttpError(400, "invalid_json");
  }
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) {
    throw new HttpError(422, "body: must be a JSON object");
  }
  return parsed as Body;
}
