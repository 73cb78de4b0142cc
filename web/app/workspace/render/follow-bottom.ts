/**
 * The list's follow-the-bottom rule as a pure step function: the component feeds it scroll
 * positions and message-list changes and does what it answers.
 */

/** Closer to the end than this counts as being at the bottom. */
export const BOTTOM_SLACK_PX = 80;

export interface FollowState {
  following: boolean;
  unread: number;
}

export const INITIAL_FOLLOW: FollowState = { following: true, unread: 0 };

/**
 * A scroll event. Only a reader moving up leaves the bottom: when text grows below between a
 * jump to the end and the event it causes, the distance is large although nobody scrolled away.
 */
export function afterScroll(state: FollowState, distanceToEnd: number, movedUp = true): FollowState {
  if (state.following && !movedUp) return state;
  const atBottom = distanceToEnd < BOTTOM_SLACK_PX;
  return { following: atBottom, unread: atBottom ? 0 : state.unread };
}

/** What a change of the message list does: the new state, and whether to jump to the end. */
export function afterMessages(
  state: FollowState,
  previousCount: number,
  count: number,
  lastIsUser: boolean,
): { state: FollowState; jump: boolean } {
  if (previousCount === 0 && count > 0) return { state: { following: true, unread: state.unread }, jump: true };
  if (count > previousCount && lastIsUser) return { state: { following: true, unread: 0 }, jump: true };
  if (state.following) return { state, jump: true };
  return { state: { following: false, unread: state.unread + Math.max(0, count - previousCount) }, jump: false };
}
