import { describe, expect, it } from "vitest";
import { webAddress } from "./safe-url.ts";

describe("web addresses from the service", () => {
  it.each([
    ["https://pay.example.com/confirm?id=1", "https://pay.example.com/confirm?id=1"],
    ["/files/lead-magnet-ideas.pdf", "http://127.0.0.1:8787/files/lead-magnet-ideas.pdf"],
    ["javascript:alert(1)", null],
    [" JavaScript:alert(1)", null],
    ["data:text/html,<script>1</script>", null],
    ["mailto:a@b.co", null],
    ["", null],
    [42, null],
  ])("%j → %j", (url, expected) => {
    expect(webAddress(url, "http://127.0.0.1:8787/")).toBe(expected);
  });
});
