/** The not-found page: deliberately plain, in the system font, outside the site's theme. */
import "./not-found.css";

export function NotFound() {
  return (
    // The wording is fixed in English on every page; the element says so, so that a screen reader
    // on a Russian page reads it by English rules.
    <main class="not-found" lang="en">
      <h1>404</h1>
      <p>This page could not be found.</p>
    </main>
  );
}
