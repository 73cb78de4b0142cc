/**
 * The code editor's two looks. Surfaces take the page's own colours, so the editor sits in the
 * card like the rest of the workspace; the syntax colours are the editor's light set or our dark
 * set, chosen by the theme.
 */
import { EditorView } from "@codemirror/view";
import { HighlightStyle, defaultHighlightStyle, syntaxHighlighting } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { tags } from "@lezer/highlight";

function surface(dark: boolean): Extension {
  return EditorView.theme(
    {
      "&": { height: "100%", backgroundColor: "var(--panel)", color: "var(--ink)", fontSize: "13px" },
      ".cm-scroller": { fontFamily: "var(--font-mono)", lineHeight: "1.55" },
      ".cm-content": { caretColor: "var(--accent)" },
      ".cm-cursor, .cm-dropCursor": { borderLeftColor: "var(--accent)" },
      ".cm-gutters": { backgroundColor: "var(--bg)", color: "var(--muted)", borderRight: "1px solid var(--line)" },
      ".cm-activeLine": { backgroundColor: "color-mix(in srgb, var(--accent) 7%, transparent)" },
      ".cm-activeLineGutter": { backgroundColor: "color-mix(in srgb, var(--accent) 12%, transparent)", color: "var(--ink)" },
      "&.cm-focused .cm-selectionBackground, .cm-selectionBackground, ::selection": {
        backgroundColor: "color-mix(in srgb, var(--accent) 28%, transparent) !important",
      },
      ".cm-foldPlaceholder": { backgroundColor: "var(--accent-soft)", color: "var(--ink)", border: "none" },
      ".cm-tooltip": { backgroundColor: "var(--panel)", color: "var(--ink)", border: "1px solid var(--line-strong)" },
      ".cm-tooltip-autocomplete ul li[aria-selected]": { backgroundColor: "var(--accent-soft)", color: "var(--ink)" },
      ".cm-panels": { backgroundColor: "var(--bg)", color: "var(--ink)" },
      ".cm-searchMatch": { backgroundColor: "color-mix(in srgb, var(--warn) 30%, transparent)" },
    },
    { dark },
  );
}

const darkHighlight = HighlightStyle.define([
  { tag: [tags.keyword, tags.operatorKeyword, tags.modifier], color: "#c792ea" },
  { tag: [tags.string, tags.special(tags.string), tags.regexp], color: "#c3e88d" },
  { tag: [tags.number, tags.bool, tags.null, tags.atom], color: "#f78c6c" },
  { tag: [tags.comment, tags.lineComment, tags.blockComment], color: "#7f8aa3", fontStyle: "italic" },
  { tag: [tags.function(tags.variableName), tags.function(tags.propertyName)], color: "#82aaff" },
  { tag: [tags.typeName, tags.className, tags.namespace], color: "#ffcb6b" },
  { tag: [tags.propertyName, tags.attributeName], color: "#89ddff" },
  { tag: [tags.tagName, tags.angleBracket], color: "#f07178" },
  { tag: [tags.definition(tags.variableName)], color: "#eeffff" },
  { tag: tags.heading, color: "#82aaff", fontWeight: "bold" },
  { tag: tags.link, color: "#89ddff", textDecoration: "underline" },
  { tag: tags.emphasis, fontStyle: "italic" },
  { tag: tags.strong, fontWeight: "bold" },
  { tag: tags.invalid, color: "#ff5370" },
]);

/** The extensions of one look. */
export function editorLook(dark: boolean): Extension {
  return [surface(dark), syntaxHighlighting(dark ? darkHighlight : defaultHighlightStyle)];
}
