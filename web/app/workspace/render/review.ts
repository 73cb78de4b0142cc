/**
 * What panels use of reviewing and applying changes: the review view, the record of applied
 * changes and the undo, behind one import.
 */
export { ChangeReview } from "./change-review.tsx";
export { appliedLogVersion, markUndone, readAppliedLog, type AppliedEntry } from "./applied-log.ts";
export { stillAsApplied, undoApplied, type AppliedChange } from "./apply-change.ts";
export { applyErrorText } from "./apply-error-text.ts";
export type { ReviewFiles } from "./review-files.ts";
