/**
 * Where the sidebar's item menu opens: at the pointer, pulled back so that the whole menu stays
 * inside the window.
 */
export const ITEM_MENU_WIDTH = 190;
export const ITEM_MENU_HEIGHT = 150;

export function itemMenuPosition(
  pointer: { x: number; y: number },
  window: { width: number; height: number },
): { x: number; y: number } {
  return {
    x: Math.max(0, Math.min(pointer.x, window.width - ITEM_MENU_WIDTH)),
    y: Math.max(0, Math.min(pointer.y, window.height - ITEM_MENU_HEIGHT)),
  };
}
