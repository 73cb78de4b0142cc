/** An on/off switch with the switch role, so screen readers announce its state. */
import "./widgets.css";

export interface ToggleSwitchProps {
  checked: boolean;
  onChange: (next: boolean) => void;
  /** Accessible name; the visible label usually sits beside the switch. */
  label: string;
  disabled?: boolean;
}

export function ToggleSwitch(props: ToggleSwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      class={"toggle-switch" + (props.checked ? " toggle-on" : "")}
      aria-checked={props.checked}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={() => props.onChange(!props.checked)}
    >
      <span class="toggle-knob" />
    </button>
  );
}
