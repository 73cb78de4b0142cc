/**
 * The map's randomness: every choice the drawing makes comes from a generator seeded by a hash
 * of the snapshot, so the same project state always grows the same tree.
 */

/** 32-bit FNV-1a over the text's UTF-16 code units, as an unsigned number. */
export function hash32(text: string): number {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash >>> 0;
}

/** A draw in [0, 1); each call moves the generator on by one. */
export type Random = () => number;

/** Mulberry32 seeded with an unsigned 32-bit value. */
export function mulberry32(seed: number): Random {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
