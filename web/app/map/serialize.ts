import { VIEW_HEIGHT, VIEW_WIDTH } from "./layout-types.ts";

const SVG_NS = "http://www.w3.org/2000/svg";

/**
 * The drawing as standalone SVG text, always as the finished tree: growth and flash styles are
 * dropped so a picture taken mid-animation is not half grown, and the invisible hit shapes and
 * flash rings go because they belong to the screen, not to the picture.
 */
export function serializeDrawing(svg: SVGSVGElement): string {
  const copy = svg.cloneNode(true) as SVGSVGElement;
  copy.setAttribute("xmlns", SVG_NS);
  copy.setAttribute("width", String(VIEW_WIDTH));
  copy.setAttribute("height", String(VIEW_HEIGHT));
  for (const element of Array.from(copy.querySelectorAll(".am-ring, .am-hit"))) element.remove();
  for (const element of [copy, ...Array.from(copy.querySelectorAll<SVGElement>("*"))]) {
    element.removeAttribute("stroke-dasharray");
    element.removeAttribute("pathLength");
    const style = (element as SVGElement).style;
    if (!style) continue;
    for (const name of ["animation", "stroke-dasharray", "stroke-dashoffset"]) style.removeProperty(name);
    if (style.length === 0) element.removeAttribute("style");
  }
  return new XMLSerializer().serializeToString(copy);
}
