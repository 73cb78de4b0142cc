/**
 * Inside the desktop host the landing page is never shown: the application opens on the
 * workspace. This runs as the first inline script of every page, before anything is drawn, and
 * replaces the location so that "back" does not return to the landing page.
 */
export function redirectDesktopLanding(win: Window = window): void {
  try {
    const path = win.location.pathname;
    if (win.__QUORIX__ && (path === "/" || path === "/index.html")) win.location.replace("/workspace/");
  } catch {
    // A page that cannot inspect its location simply stays where it is.
  }
}
