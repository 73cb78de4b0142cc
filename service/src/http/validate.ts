import { invalid } from "./errors.ts";

/**
 * Field readers for JSON bodies. Each one either returns a value of the right type or throws a 422
 * whose detail starts with the field's name, so every endpoint reports bad input the same way.
 */
export type Body = Record<string, unknown>;

export interface StringRules {
  /** Trim before checking (default true). */
  trim?: boolean;
  /** Minimum length after trimming (default 1 for required fields, 0 for optional ones). */
  min?: number;
  max?: number;
  pattern?: RegExp;
  patternHint?: string;
}

function checkString(field: string, value: unknown, rules: StringRules, min: number): string {
  if (typeof value !== "string") throw invalid(field, "must be a string");
  const text = rules.trim === false ? value : value.trim();
  if (text.length < (rules.min ?? min)) throw invalid(field, text.length === 0 ? "must not be empty" : `must be at least ${rules.min ?? min} characters`);
  if (rules.max !== undefined && text.length > rules.max) throw invalid(field, `must be at most ${rules.max} characters`);
  if (rules.pattern && !rules.pattern.test(text)) throw invalid(field, rules.patternHint ?? "has an invalid format");
  return text;
}

export function reqString(body: Body, field: string, rules: StringRules = {}): string {
  if (body[field] === undefined || body[field] === null) throw invalid(field, "required");
  return checkString(field, body[field], rules, 1);
}

/** Absent or null gives undefined; anything else must be a valid string. */
export function optString(body: Body, field: string, rules: StringRules = {}): string | undefined {
  const value = body[field];
  if (value === undefined || value === null) return undefined;
  return checkString(field, value, rules, 0);
}

export function reqBool(body: Body, field: string): boolean {
  const value = body[field];
  if (value === undefined || value === null) throw invalid(field, "required");
  if (typeof value !== "boolean") throw invalid(field, "must be a boolean");
  return value;
}

export function optBool(body: Body, field: string): boolean | undefined {
  const value = body[field];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "boolean") throw invalid(field, "must be a boolean");
  return value;
}

export function optInt(body: Body, field: string, min = Number.MIN_SAFE_INTEGER, max = Number.MAX_SAFE_INTEGER): number | undefined {
  const value = body[field];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isInteger(value)) throw invalid(field, "must be an integer");
  if (value < min || value > max) throw invalid(field, `must be between ${min} and ${max}`);
  return value;
}

export function reqEnum<T extends string>(body: Body, field: string, values: readonly T[]): T {
  const value = body[field];
  if (value === undefined || value === null) throw invalid(field, "required");
  if (typeof value !== "string" || !(values as readonly string[]).includes(value)) throw invalid(field, `must be one of ${values.join(", ")}`);
  return value as T;
}

export function optEnum<T extends string>(body: Body, field: string, values: readonly T[]): T | undefined {
  if (body[field] === undefined || body[field] === null) return undefined;
  return reqEnum(body, field, values);
}

export function reqStringArray(body: Body, field: string, rules: { max?: number; itemMax?: number } = {}): string[] {
  const value = body[field];
  if (value === undefined || value === null) throw invalid(field, "required");
  return checkStringArray(field, value, rules);
}

export function optStringArray(body: Body, field: string, rules: { max?: number; itemMax?: number } = {}): string[] | undefined {
  const value = body[field];
  if (value === undefined || value === null) return undefined;
  return checkStringArray(field, value, rules);
}

function checkStringArray(field: string, value: unknown, rules: { max?: number; itemMax?: number }): string[] {
  if (!Array.isArray(value)) throw invalid(field, "must be a list");
  if (rules.max !== undefined && value.length > rules.max) throw invalid(field, `must hold at most ${rules.max} items`);
  value.forEach((item, index) => {
    if (typeof item !== "string") throw invalid(`${field}[${index}]`, "must be a string");
    if (rules.itemMax !== undefined && item.length > rules.itemMax) throw invalid(`${field}[${index}]`, `must be at most ${rules.itemMax} characters`);
  });
  return value as string[];
}

/** Query flags: "true" and "1" are true, anything else (or absence) false. */
export function queryFlag(query: URLSearchParams, name: string): boolean {
  const value = query.get(name);
  return value === "true" || value === "1";
}
