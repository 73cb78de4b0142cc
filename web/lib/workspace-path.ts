/**
 * The service's workspace: every server project is a folder under one root that the interface
 * calls "/workspace", while the service's file calls name paths below it ("abc/src/x.py").
 * This is the one place that knows the root's name and how to cut it off.
 */

export const WORKSPACE_ROOT = "/workspace";

/** Whether a folder is the workspace root or lies under it. */
export function isUnderWorkspace(folder: string): boolean {
  return folder === WORKSPACE_ROOT || folder.startsWith(WORKSPACE_ROOT + "/");
}

/**
 * A folder as the service's file calls name it: "/workspace/abc" gives "abc", "/workspace" gives "".
 * Any other folder (a local one on this computer) comes back as it is.
 */
export function stripWorkspaceRoot(folder: string): string {
  if (!isUnderWorkspace(folder)) return folder;
  return folder.slice(WORKSPACE_ROOT.length + 1);
}
