import type { Approval } from "@quorix/protocol";
import type { Area } from "../context.ts";
import { conflict, notFound } from "../http/errors.ts";
import { reqEnum } from "../http/validate.ts";
import { decideApproval, getApproval, pendingApprovals, toApproval } from "../store/approvals.ts";

export const approvalsArea: Area = {
  name: "approvals",
  register(ctx) {
    const { api } = ctx.router;

    /** Pending approvals of the user, optionally of one task, oldest first. */
    api.get("/approvals", (req): Approval[] => pendingApprovals(ctx, req.user!.id, req.query.get("task_id")).map(toApproval));

    api.post("/approvals/:id/decide", (req) => {
      const decision = reqEnum(req.body, "decision", ["approved", "rejected"] as const);
      const row = getApproval(ctx, req.params.id!);
      if (!row || row.user_id !== req.user!.id) throw notFound();
      if (row.status !== "pending") throw conflict(row.status === "expired" ? "approval_expired" : "already_decided");
      decideApproval(ctx, row.id, decision);
      ctx.engine.notify(`approval:${row.id}`);
      return toApproval({ ...row, status: decision });
    });
  },
};
