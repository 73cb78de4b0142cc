import type { InputHTMLAttributes } from "preact";

/** The few input settings the account forms vary. */
interface LabeledInputProps {
  label: string;
  value: string;
  /** Receives the text as typed. */
  onValue: (value: string) => void;
  name: string;
  type?: "text" | "email" | "password";
  autocomplete?: "email" | "current-password" | "new-password" | "name";
  required?: boolean;
  minLength?: number;
  autoFocus?: boolean;
}

/** A labelled text field of the account forms. */
export function LabeledInput({ label, value, onValue, ...input }: LabeledInputProps) {
  return (
    <label class="field">
      {label}
      {/* The cast joins our few settings to the attribute union, which is split by input type. */}
      <input
        class="input"
        {...(input as InputHTMLAttributes<HTMLInputElement>)}
        value={value}
        onInput={(e) => onValue(e.currentTarget.value)}
      />
    </label>
  );
}
