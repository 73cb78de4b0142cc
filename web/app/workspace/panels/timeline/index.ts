/**
 * The timeline dialog, loaded the first time the shell opens it (the chat's timeline command).
 * It reads `onClose` and `timelineTaskId` (the newest chat, or null) and asks for that task's
 * events whenever the id changes; an answer for a task no longer shown is dropped.
 */
export { TimelineDialog, type TimelineDialogProps } from "./timeline-dialog.tsx";
