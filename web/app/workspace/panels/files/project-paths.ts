/**
 * How the editor's tree paths meet the service's paths. The service lists every project of the
 * user under its workspace root ("abc/src/main.py"); the editor shows one project, so it cuts the
 * project's folder off the front and puts it back when it talks to the service.
 */

import { isUnderWorkspace, stripWorkspaceRoot, WORKSPACE_ROOT } from "../../../../lib/workspace-path.ts";

// The workspace root is also the folder the editor works in when the project names none.

/** The project folder the editor uses: the given one, or the workspace root when it is empty. */
export function effectiveProjectFolder(projectFolder: string): string {
  return projectFolder === "" ? WORKSPACE_ROOT : projectFolder;
}

/** "/workspace/abc" gives "abc"; any other folder gives "". A trailing "/" is kept as it is. */
export function workspaceSubPath(projectFolder: string): string {
  return isUnderWorkspace(projectFolder) ? stripWorkspaceRoot(projectFolder) : "";
}

/** The path the service knows for a tree path. */
export function serverPath(subPath: string, treePath: string): string {
  return subPath === "" ? treePath : subPath + "/" + treePath;
}

/** Whether the knowledge base can be built for this folder: a project is chosen. */
export function isIndexableFolder(projectFolder: string): boolean {
  return projectFolder !== "" && projectFolder !== WORKSPACE_ROOT;
}

/** The text after the last "." of a name, lower-cased; the whole name when it has no ".". */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot < 0 ? name : name.slice(dot + 1)).toLowerCase();
}

/** The last segment of a path. */
export function baseName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}
