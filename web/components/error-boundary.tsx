/** Catches errors thrown while its children draw and shows `fallback` in their place. */
import { Component, type ComponentChildren } from "preact";

interface Props {
  fallback: (error: unknown) => ComponentChildren;
  children?: ComponentChildren;
}

interface State {
  failed: boolean;
  error: unknown;
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { failed: false, error: null };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { failed: true, error };
  }

  componentDidCatch(error: unknown): void {
    // Kept in the console for whoever diagnoses the page; the user sees the fallback.
    console.warn("[quorix] page failed while drawing:", error);
  }

  render() {
    return this.state.failed ? this.props.fallback(this.state.error) : this.props.children;
  }
}
