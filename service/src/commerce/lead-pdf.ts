/**
 * The free PDF of the landing page: a one-page document made here, so the download works without
 * the website folder. Only ASCII text is used because the built-in PDF fonts carry no Cyrillic.
 */
export function leadMagnetPdf(): Buffer {
  const lines = [
    "QUORIX - 10 ideas to build with AI agents",
    "",
    "1. A Telegram bot that answers support questions from your docs.",
    "2. A price tracker that mails you when a product gets cheaper.",
    "3. A personal finance dashboard fed by bank CSV exports.",
    "4. A REST API for a small shop with orders and stock.",
    "5. A code-review helper that comments on pull requests.",
    "6. A landing page with a sign-up form and a mailing list.",
    "7. A habit tracker with reminders and weekly charts.",
    "8. A Discord bot that runs polls and keeps scores.",
    "9. A CLI that renames and sorts photos by date.",
    "10. A knowledge base search over your team's notes.",
  ];
  const escape = (text: string): string => text.replace(/[\\()]/g, (ch) => `\\${ch}`);
  const stream = ["BT", "/F1 14 Tf", "72 770 Td", "18 TL", ...lines.map((line) => `(${escape(line)}) '`), "ET"].join("\n");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${Buffer.byteLength(stream)} >>\nstream\n${stream}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let body = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((object, index) => {
    offsets.push(Buffer.byteLength(body));
    body += `${index + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = Buffer.byteLength(body);
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`).join("")}`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, "latin1");
}
