import type { Area } from "../context.ts";
import { unauthorized } from "../http/errors.ts";
import { getUser } from "../store/users.ts";

/** Bonus roubles an inviter gets when an invited address is confirmed (see migration 3's trigger). */
export const REFERRAL_SIGNUP_BONUS_RUB = 100;

/** The partner programme: the invite link with the user's code and what it brought. */
export const referralsArea: Area = {
  name: "referrals",
  register(ctx) {
    ctx.router.api.get("/referrals/me", (req) => {
      const user = getUser(ctx, req.user!.id);
      if (!user) throw unauthorized();
      const registered = (ctx.db.prepare("SELECT COUNT(*) AS n FROM users WHERE referred_by = ? AND verified = 1").get(user.id) as { n: number }).n;
      const paid = (ctx.db.prepare(`SELECT COUNT(DISTINCT u.id) AS n FROM users u JOIN payments p ON p.user_id = u.id
        WHERE u.referred_by = ? AND p.status = 'succeeded' AND p.amount_rub > 0`).get(user.id) as { n: number }).n;
      return {
        link: `${ctx.origin()}/register?ref=${encodeURIComponent(user.ref_code)}`,
        code: user.ref_code,
        credits: user.referral_credits,
        // Invited and confirmed accounts that have not paid yet; paid ones are counted apart.
        invited_registered: registered - paid,
        invited_paid: paid,
      };
    });
  },
};
