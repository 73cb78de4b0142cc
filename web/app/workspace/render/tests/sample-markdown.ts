/**
 * A long reply of the kind agents write: headings, paragraphs, loose and tight lists, nested
 * lists, tables, quotes, fenced and indented code with blank lines inside, and inline marks.
 * Used by the block-splitting tests and the streaming benchmark.
 */
const SECTION = `## Step {n}: changes to the service

The handler now validates **every** field before it writes, and _rejects_ unknown ones. See
\`service/src/areas/tasks.ts\` and https://example.com/docs/{n} for details; ~~old behaviour~~ is gone.

1. Parse the body
2. Check the project id

3. Write the row
   - with a transaction
   - and a retry

- loose item one

- loose item two
continued lazily

| Field | Type | Required |
|:------|:----:|---------:|
| id    | text | yes      |
| name  | text | no       |

> A quote that spans
> two lines.

> And another quote after a blank line.

\`\`\`ts src/areas/tasks-{n}.ts
export function check(body: unknown) {
  if (typeof body !== "object") return false;

  return true;
}
\`\`\`

    indented code

    still indented after a blank

Setext heading {n}
-----------------

***

`;

export function sampleMarkdown(minLength: number): string {
  let text = "# Reply\n\nIntro paragraph.\n\n";
  for (let n = 1; text.length < minLength; n++) text += SECTION.replaceAll("{n}", String(n));
  return text;
}
