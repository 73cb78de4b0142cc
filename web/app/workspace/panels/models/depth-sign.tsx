/**
 * Four rising bars that show how deep a level thinks: the level at position i lights bars 0 to i.
 */
export const DEPTH_BARS = 4;

/** Bar k is 4 + 2.4·k pixels high. */
export function depthBarHeight(k: number): number {
  return 4 + 2.4 * k;
}

export function DepthSign(props: { position: number }) {
  return (
    <span class="model-depth" aria-hidden="true">
      {Array.from({ length: DEPTH_BARS }, (_, k) => (
        <span key={k} class={"model-depth-bar" + (k <= props.position ? " model-depth-on" : "")} style={{ height: depthBarHeight(k) + "px" }} />
      ))}
    </span>
  );
}
