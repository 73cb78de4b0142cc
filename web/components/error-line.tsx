/** A form's error text, announced at once to screen readers; nothing when there is no error. */
export function ErrorLine({ text }: { text: string }) {
  return text ? (
    <p class="error-line" role="alert">
      {text}
    </p>
  ) : null;
}
