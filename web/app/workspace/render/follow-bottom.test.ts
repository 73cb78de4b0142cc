import { describe, expect, it } from "vitest";
import { afterMessages, afterScroll, type FollowState } from "./follow-bottom.ts";

const up: FollowState = { following: false, unread: 0 };
const down: FollowState = { following: true, unread: 0 };

describe("follow the bottom", () => {
  it.each([
    { name: "first messages of an empty chat", state: up, prev: 0, count: 3, user: false, want: { following: true, unread: 0 }, jump: true },
    { name: "scrolled up, two replies arrive", state: up, prev: 4, count: 6, user: false, want: { following: false, unread: 2 }, jump: false },
    { name: "scrolled up with unread, the user sends", state: { following: false, unread: 2 }, prev: 6, count: 7, user: true, want: { following: true, unread: 0 }, jump: true },
    { name: "following, a reply arrives", state: down, prev: 4, count: 5, user: false, want: down, jump: true },
    { name: "scrolled up, the list is replaced by a shorter one", state: { following: false, unread: 1 }, prev: 6, count: 2, user: false, want: { following: false, unread: 1 }, jump: false },
  ])("$name", ({ state, prev, count, user, want, jump }) => {
    expect(afterMessages(state, prev, count, user)).toEqual({ state: want, jump });
  });

  it.each([
    { distance: 79, want: { following: true, unread: 0 } },
    { distance: 80, want: { following: false, unread: 3 } },
  ])("a scroll leaving $distance px below", ({ distance, want }) => {
    expect(afterScroll({ following: false, unread: 3 }, distance)).toEqual(want);
  });

  it.each([
    { name: "text grew below a jump to the end", movedUp: false, want: down },
    { name: "the reader scrolled up", movedUp: true, want: up },
  ])("following, a scroll leaving 400 px below: $name", ({ movedUp, want }) => {
    expect(afterScroll(down, 400, movedUp)).toEqual(want);
  });
});
