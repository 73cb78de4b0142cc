import { useEffect, useState } from "preact/hooks";

const QUERY = "(prefers-reduced-motion: reduce)";

function query(): MediaQueryList | null {
  try {
    return typeof matchMedia === "function" ? matchMedia(QUERY) : null;
  } catch {
    return null;
  }
}

/** Whether the system asks for reduced motion right now. */
export function prefersReducedMotion(): boolean {
  return query()?.matches ?? false;
}

/** The reduced-motion wish, followed live while the component is mounted. */
export function useReducedMotion(): boolean {
  const [reduced, setReduced] = useState(prefersReducedMotion);
  useEffect(() => {
    const list = query();
    if (!list) return;
    const onChange = () => setReduced(list.matches);
    onChange();
    list.addEventListener?.("change", onChange);
    return () => list.removeEventListener?.("change", onChange);
  }, []);
  return reduced;
}
