/** The small icon beside a file's name in the tree and in quick open, tinted by kind. */
import { File, FileBraces, FileCode, FileCog, FileImage, FileTerminal, FileText, Palette, Globe, BookOpen } from "lucide-preact";
import type { ComponentType } from "preact";
import { fileIconKind, type FileIconKind } from "./file-kinds.ts";

type IconComponent = ComponentType<{ size?: number; class?: string; "aria-hidden"?: boolean }>;

const ICONS: Readonly<Record<FileIconKind, IconComponent>> = {
  ts: FileCode,
  js: FileCode,
  py: FileCode,
  json: FileBraces,
  md: BookOpen,
  css: Palette,
  html: Globe,
  image: FileImage,
  config: FileCog,
  shell: FileTerminal,
  text: FileText,
  other: File,
};

export function FileIcon(props: { path: string }) {
  const kind = fileIconKind(props.path);
  const Icon = ICONS[kind];
  return <Icon size={15} class={"fe-icon fe-icon-" + kind} aria-hidden />;
}
