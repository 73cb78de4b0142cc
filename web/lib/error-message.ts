/** The message of anything thrown, for showing on a page: an error's own message, else its text. */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
