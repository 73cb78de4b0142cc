/**
 * New file, new folder, rename and delete in a server project, for the editor's tree. An existing
 * name is never replaced, nothing inside ".git" is touched, and a link is renamed or deleted
 * itself, never what it points to. Paths arrive already resolved inside one of the user's project
 * folders (`resolveUserPath`).
 */
import { closeSync, lstatSync, mkdirSync, openSync, renameSync, rmSync, unlinkSync } from "node:fs";
import path from "node:path";
import { conflict, HttpError, invalid, notFound } from "../http/errors.ts";
import { checkWritableNames, staysInside, type UserPath } from "../folders/user-folders.ts";

function exists(fsPath: string): boolean {
  try {
    lstatSync(fsPath);
    return true;
  } catch {
    return false;
  }
}

function requireInside(target: UserPath, field: string): void {
  if (target.relative === "") throw invalid(field, "must name an entry inside the project");
  checkWritableNames(field, target.relative.split("/"), target.fsPath);
}

/** The folder holding `target`, made when missing, checked to stay in the project after links. */
function parentInside(target: UserPath, field: string, make: boolean): void {
  const parent = path.dirname(target.fsPath);
  if (make) mkdirSync(parent, { recursive: true });
  else if (!exists(parent)) throw notFound("folder_missing");
  if (!staysInside(target.folder.fsPath, parent)) throw invalid(field, "leads outside the project folder");
}

export function createEntry(target: UserPath, type: "file" | "dir"): void {
  requireInside(target, "path");
  parentInside(target, "path", true);
  try {
    if (type === "dir") mkdirSync(target.fsPath);
    else closeSync(openSync(target.fsPath, "wx"));
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === "EEXIST") throw conflict("already_exists");
    throw error;
  }
}

export function renameEntry(source: UserPath, target: UserPath): void {
  requireInside(source, "path");
  requireInside(target, "to");
  if (source.folder.fsPath !== target.folder.fsPath) throw invalid("to", "must stay in the same project");
  if (target.relative === source.relative || target.relative.startsWith(source.relative + "/")) throw invalid("to", "must not be inside what is moved");
  if (!exists(source.fsPath)) throw notFound();
  parentInside(source, "path", false);
  parentInside(target, "to", false);
  const sameEntry = path.dirname(source.fsPath) === path.dirname(target.fsPath) && path.basename(source.fsPath).toLowerCase() === path.basename(target.fsPath).toLowerCase();
  if (exists(target.fsPath) && !sameEntry) throw conflict("already_exists");
  renameSync(source.fsPath, target.fsPath);
}

export function deleteEntry(target: UserPath): void {
  requireInside(target, "path");
  parentInside(target, "path", false);
  let stat;
  try {
    stat = lstatSync(target.fsPath);
  } catch {
    throw notFound();
  }
  try {
    // rmSync removes a link itself and never follows links inside a removed folder.
    if (stat.isDirectory()) rmSync(target.fsPath, { recursive: true });
    else unlinkSync(target.fsPath);
  } catch (error) {
    throw new HttpError(422, "delete_failed: " + ((error as NodeJS.ErrnoException).code ?? "error"));
  }
}
