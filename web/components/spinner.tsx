/** A small rotating ring in the primary colour, for anything that waits on the network. */
import "./widgets.css";

export function Spinner(props: { label?: string }) {
  return <span class="spinner" role="status" aria-label={props.label} />;
}
