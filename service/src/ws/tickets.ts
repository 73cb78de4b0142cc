import { randomBytes } from "node:crypto";

export const TICKET_TTL_MS = 60_000;

/**
 * One-time WebSocket tickets: a socket URL carries a ticket instead of the bearer
 * token. A ticket lives 60 s and opens exactly one socket. Tickets are kept in memory only: a
 * restart simply makes clients ask for a new one, as they do on every connection anyway.
 */
export class TicketStore {
  private readonly tickets = new Map<string, { userId: string; expiresAt: number }>();

  constructor(private readonly now: () => number) {}

  issue(userId: string): { ticket: string; expires_in: number } {
    this.sweep();
    const ticket = randomBytes(32).toString("base64url");
    this.tickets.set(ticket, { userId, expiresAt: this.now() + TICKET_TTL_MS });
    return { ticket, expires_in: TICKET_TTL_MS / 1000 };
  }

  /** Returns the ticket's user and forgets the ticket; null for unknown, used or expired tickets. */
  consume(ticket: string): string | null {
    const entry = this.tickets.get(ticket);
    if (!entry) return null;
    this.tickets.delete(ticket);
    return entry.expiresAt > this.now() ? entry.userId : null;
  }

  private sweep(): void {
    const now = this.now();
    for (const [ticket, entry] of this.tickets) if (entry.expiresAt <= now) this.tickets.delete(ticket);
  }
}
