/**
 * The error answers of the service: a status, a `detail` that is a message, a code
 * or an object, and an optional `retry-after` in whole seconds.
 */
export class HttpError extends Error {
  readonly status: number;
  readonly detail: unknown;
  readonly retryAfter: number | undefined;
  readonly headers: Record<string, string>;

  constructor(status: number, detail: unknown, options: { retryAfter?: number; headers?: Record<string, string> } = {}) {
    super(typeof detail === "string" ? detail : `HTTP ${status}`);
    this.status = status;
    this.detail = detail;
    this.retryAfter = options.retryAfter === undefined ? undefined : Math.max(1, Math.ceil(options.retryAfter));
    this.headers = options.headers ?? {};
  }
}

export const badRequest = (detail: unknown): HttpError => new HttpError(400, detail);
export const unauthorized = (detail: unknown = "unauthorized"): HttpError => new HttpError(401, detail);
export const forbidden = (detail: unknown = "forbidden"): HttpError => new HttpError(403, detail);
/** Unknown ids and other users' objects both answer this, so ids cannot be probed. */
export const notFound = (detail: unknown = "not_found"): HttpError => new HttpError(404, detail);
export const conflict = (detail: unknown): HttpError => new HttpError(409, detail);
export const gone = (detail: unknown): HttpError => new HttpError(410, detail);
export const tooLarge = (detail: unknown = "payload_too_large"): HttpError => new HttpError(413, detail);
/** Rejected input: the detail names the field first ("title: required"). */
export const invalid = (field: string, problem: string): HttpError => new HttpError(422, `${field}: ${problem}`);
export const tooMany = (detail: unknown, retryAfterSeconds?: number): HttpError =>
  new HttpError(429, detail, retryAfterSeconds === undefined ? {} : { retryAfter: retryAfterSeconds });
