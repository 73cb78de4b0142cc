/**
 * The files a code block's change is reviewed against and written to: the editor's own file
 * source for the project (the local folder through the agent on the desktop, the service's
 * folder otherwise), so an applied change reads, hashes and keeps line ends exactly as the
 * editor does. A refused local write stays an error; it never falls back to the service.
 */
import { FileSourceError, localFileSource, serviceFileSource, type FileSource } from "../panels/files/file-source.ts";
import { effectiveProjectFolder } from "../panels/files/project-paths.ts";
import { joinFormat } from "../panels/files/text-format.ts";
import { ReviewFileError, type ReviewFiles } from "../render/index.ts";
import { currentChatTaskId } from "../chat/index.ts";

function reviewError(error: unknown): unknown {
  if (!(error instanceof FileSourceError)) return error;
  const code = error.code === "unavailable" || error.code === "no_project" ? error.code : "failed";
  return new ReviewFileError(code, error.message);
}

function overSource(source: FileSource, projectKey: string): ReviewFiles {
  return {
    projectKey,
    local: source.place.kind === "local",
    currentTask: () => currentChatTaskId.peek(),
    async read(path) {
      try {
        const read = await source.read(path);
        return read.kind === "text" ? { kind: "text", text: read.text, format: read.format, sha256: read.sha256 } : { kind: read.kind };
      } catch (error) {
        if (error instanceof FileSourceError && error.code === "not_found") return { kind: "missing" };
        throw reviewError(error);
      }
    },
    async save(path, text, format, expected) {
      try {
        return await source.save(path, joinFormat(text, format), expected);
      } catch (error) {
        throw reviewError(error);
      }
    },
    async remove(path) {
      try {
        await source.remove(path);
      } catch (error) {
        throw reviewError(error);
      }
    },
  };
}

/** The project's files for reviews, or null without a project. */
export function reviewFilesFor(projectId: string, folders: { projectDir: string; localDir: string }): ReviewFiles | null {
  if (!projectId) return null;
  if (folders.localDir) return overSource(localFileSource(folders.localDir), projectId);
  return overSource(serviceFileSource(effectiveProjectFolder(folders.projectDir)), projectId);
}
