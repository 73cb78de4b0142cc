/** Projects: the store shared by the workspace and the map page, the chat-to-project rules, and their screens. */
export {
  createProjectsStore,
  pickCurrentId,
  type ProjectItem,
  type ProjectsStatus,
  type ProjectsStore,
  type ProjectsStoreOptions,
} from "./projects-store.ts";
export {
  chatBelongsToProject,
  chatsOfProject,
  chatsWithoutProject,
  projectForOpenedChat,
  type ChatRecord,
} from "./chat-membership.ts";
export { ChatStatusIcon, chatStatusMark } from "./status-icon.tsx";
export { deleteItemNow, type SidebarItem } from "./sidebar-actions.ts";
