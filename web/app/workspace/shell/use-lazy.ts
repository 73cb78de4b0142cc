/**
 * A component whose code loads on first use: null until it has arrived. Screens that most
 * sessions never see (the sign-in panel once signed in, the first-run greeting, a dialog) stay
 * out of the workspace's first script this way.
 */
import type { ComponentType } from "preact";
import { useEffect, useState } from "preact/hooks";

export function useLazy<P>(load: () => Promise<ComponentType<P>>): ComponentType<P> | null {
  const [component, setComponent] = useState<{ C: ComponentType<P> } | null>(null);
  useEffect(() => {
    let live = true;
    load().then(
      (C) => live && setComponent({ C }),
      (error: unknown) => console.warn("[quorix] a workspace screen failed to load:", error),
    );
    return () => {
      live = false;
    };
  }, [load]);
  return component?.C ?? null;
}
