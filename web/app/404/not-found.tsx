/** The not-found page: deliberately plain, in the system font, outside the site's theme. */
import "./not-found.css";

export function NotFound() {
  return (
    <main class="not-found">
      <h1>404</h1>
      <p>This page could not be found.</p>
    </main>
  );
}
