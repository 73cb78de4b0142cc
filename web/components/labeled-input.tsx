import type { InputHTMLAttributes } from "preact";
import { useId } from "preact/hooks";

/** The few input settings the account forms vary. */
interface LabeledInputProps {
  label: string;
  value: string;
  /** Receives the text as typed. */
  onValue: (value: string) => void;
  /** What is wrong with the field, said under it; empty or absent when nothing is. */
  error?: string;
  name: string;
  type?: "text" | "email" | "password";
  autocomplete?: "email" | "current-password" | "new-password" | "name";
  required?: boolean;
  minLength?: number;
  maxLength?: number;
  placeholder?: string;
  autoFocus?: boolean;
}

/**
 * A labelled text field of the account forms. A field in error carries its message right under
 * it and names it as its description, so a screen reader reads the reason with the field rather
 * than only a red line somewhere above the form.
 */
export function LabeledInput({ label, value, onValue, error, ...input }: LabeledInputProps) {
  const messageId = useId();
  const wrong = error !== undefined && error !== "";
  // The message sits after the label, not inside it, so the field's name stays the label alone.
  return (
    <>
      <label class="field">
        {label}
        {/* The cast joins our few settings to the attribute union, which is split by input type. */}
        <input
          class={"input" + (wrong ? " input-wrong" : "")}
          {...(input as InputHTMLAttributes<HTMLInputElement>)}
          value={value}
          aria-invalid={wrong ? "true" : undefined}
          aria-describedby={wrong ? messageId : undefined}
          onInput={(e) => onValue(e.currentTarget.value)}
        />
      </label>
      {wrong ? (
        <span class="field-error" id={messageId}>
          {error}
        </span>
      ) : null}
    </>
  );
}
