import { useEffect, useState } from "preact/hooks";

/**
 * False in the prebuilt markup and the first draw, true once the page's script runs. Prebuilt
 * forms keep their buttons disabled until then, so an early click cannot submit the form to
 * the page's own address (with the typed e-mail in the query) instead of to the service.
 */
export function useMounted(): boolean {
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  return mounted;
}
