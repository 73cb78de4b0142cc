import { MAP_COLORS } from "./colors.ts";
import { downloadBlob, loadImage } from "./download.ts";
import { safeFileName } from "./map-text.ts";
import { serializeDrawing } from "./serialize.ts";

export const PNG_WIDTH = 1880;
export const PNG_HEIGHT = 1520;

/**
 * Saves the finished tree as a 1880 × 1520 PNG on the page background. A picture that cannot be
 * loaded or drawn ends the export without a word; the person can simply try again.
 */
export async function exportPng(svg: SVGSVGElement, project: string | undefined): Promise<void> {
  const url = URL.createObjectURL(new Blob([serializeDrawing(svg)], { type: "image/svg+xml;charset=utf-8" }));
  try {
    const image = await loadImage(url);
    const canvas = document.createElement("canvas");
    canvas.width = PNG_WIDTH;
    canvas.height = PNG_HEIGHT;
    const context = canvas.getContext("2d");
    if (!context) return;
    context.fillStyle = MAP_COLORS.background;
    context.fillRect(0, 0, PNG_WIDTH, PNG_HEIGHT);
    context.drawImage(image, 0, 0, PNG_WIDTH, PNG_HEIGHT);
    const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    if (png) downloadBlob(png, "quorix-tree-" + safeFileName(project) + ".png");
  } catch {
    // Nothing was saved and nothing is broken.
  } finally {
    URL.revokeObjectURL(url);
  }
}
