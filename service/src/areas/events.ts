import type { Area } from "../context.ts";
import { Reply } from "../http/router.ts";
import { eventsJson } from "../store/task-events.ts";
import { ownTask } from "./ownership.ts";

export const eventsArea: Area = {
  name: "events",
  register(ctx) {
    /** Events oldest first; `?after=<seq>` returns only newer ones. */
    ctx.router.api.get("/tasks/:id/events", (req) => {
      const task = ownTask(ctx, req.user!.id, req.params.id!);
      const after = Number(req.query.get("after") ?? "0");
      // The hottest call of every poll: stored event data is already JSON, so it is spliced in as is.
      const text = eventsJson(ctx, task.id, Number.isInteger(after) && after > 0 ? after : 0);
      return new Reply(200, text, { "Cache-Control": "no-store" }, "application/json; charset=utf-8");
    });
  },
};
