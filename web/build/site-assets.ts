/**
 * Files the site carries that are made at build time rather than kept in `public/`: the fonts
 * (copied from their packages under the names the style sheet uses), the icons (rasterised from
 * the one SVG source), the host's window icons, and the placeholder PDF of the landing page.
 */
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";

const require = createRequire(import.meta.url);

function packageFile(pkg: string, file: string): string {
  return resolve(dirname(require.resolve(pkg + "/package.json")), file);
}

/** Site path → source file of the fonts, as the style sheet names them. */
export const FONT_FILES: Readonly<Record<string, [string, string]>> = {
  "fonts/manrope-cyrillic.woff2": ["@fontsource-variable/manrope", "files/manrope-cyrillic-wght-normal.woff2"],
  "fonts/manrope-latin.woff2": ["@fontsource-variable/manrope", "files/manrope-latin-wght-normal.woff2"],
  "fonts/jbmono-cyrillic.woff2": ["@fontsource-variable/jetbrains-mono", "files/jetbrains-mono-cyrillic-wght-normal.woff2"],
  "fonts/jbmono-latin.woff2": ["@fontsource-variable/jetbrains-mono", "files/jetbrains-mono-latin-wght-normal.woff2"],
};

/** PNG renditions of the icon: path, size, and whether it is the full-bleed (maskable) variant. */
export const ICON_RENDITIONS: readonly { path: string; size: number; fullBleed: boolean }[] = [
  { path: "icons/icon-192.png", size: 192, fullBleed: false },
  { path: "icons/icon-512.png", size: 512, fullBleed: false },
  { path: "icons/maskable-512.png", size: 512, fullBleed: true },
  // iOS fills transparent corners with black and rounds the icon itself.
  { path: "icons/apple-touch-icon.png", size: 180, fullBleed: true },
  // The desktop host's window and taskbar icons; not part of the website.
  { path: "host-icons/32x32.png", size: 32, fullBleed: false },
  { path: "host-icons/128x128.png", size: 128, fullBleed: false },
  { path: "host-icons/128x128@2x.png", size: 256, fullBleed: false },
];

const FULL_BLEED_BACKGROUND = "#060a12";

/**
 * The maskable variant: the artwork shrunk into the central safe zone on a full-bleed
 * background, so that any mask shape the platform applies keeps it whole.
 */
export function fullBleedSvg(source: string): string {
  const inner = source
    .replace(/^<\?xml[^>]*>\s*/, "")
    .replace(/<svg\b[^>]*>/, (tag) => tag.replace(/\s(width|height|x|y)="[^"]*"/g, ""))
    .replace("<svg ", '<svg x="64" y="64" width="384" height="384" ');
  return (
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512" width="512" height="512">' +
    `<rect width="512" height="512" fill="${FULL_BLEED_BACKGROUND}"/>` +
    inner +
    "</svg>"
  );
}

function rasterise(svg: string, size: number): Buffer {
  try {
    return execFileSync("rsvg-convert", ["--width", String(size), "--height", String(size), "--format", "png"], {
      input: svg,
      maxBuffer: 16 * 1024 * 1024,
    });
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    throw new Error("rasterising the icon with rsvg-convert failed (Debian package librsvg2-bin): " + reason);
  }
}

/** A one-page PDF with a few ASCII lines (the base font has no Cyrillic), built by hand so that no PDF library is needed. */
export function placeholderPdf(lines: readonly string[]): Buffer {
  const escape = (text: string) => text.replace(/[\\()]/g, (c) => "\\" + c);
  const content =
    "BT /F1 20 Tf 72 760 Td 26 TL " + lines.map((line) => `(${escape(line)}) Tj T*`).join(" ") + " ET";
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    `<< /Length ${Buffer.byteLength(content, "latin1")} >>\nstream\n${content}\nendstream`,
  ];
  let pdf = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((body, index) => {
    offsets.push(Buffer.byteLength(pdf, "latin1"));
    pdf += `${index + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = Buffer.byteLength(pdf, "latin1");
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) pdf += String(offset).padStart(10, "0") + " 00000 n \n";
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(pdf, "latin1");
}

/** Every generated file of the site, keyed by its path under the output folder. */
export function siteAssets(iconSourcePath: string): Map<string, Buffer> {
  const assets = new Map<string, Buffer>();
  for (const [path, [pkg, file]] of Object.entries(FONT_FILES)) assets.set(path, readFileSync(packageFile(pkg, file)));
  const icon = readFileSync(iconSourcePath, "utf8");
  const bleed = fullBleedSvg(icon);
  for (const rendition of ICON_RENDITIONS) {
    assets.set(rendition.path, rasterise(rendition.fullBleed ? bleed : icon, rendition.size));
  }
  assets.set(
    "lead-magnet-ideas.pdf",
    placeholderPdf(["QUORIX", "10 ideas for your next AI project", "The full guide is on its way."]),
  );
  return assets;
}
