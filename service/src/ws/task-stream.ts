import type { WebSocket } from "ws";
import type { TaskStreamMessage } from "@quorix/protocol";

/**
 * Live frames of the task stream `/ws/tasks/{id}`. Frames are not stored: a socket
 * sees what is published while it is open, and the poll brings every fact anyway.
 */
export class TaskStreamHub {
  private readonly sockets = new Map<string, Set<WebSocket>>();

  add(taskId: string, socket: WebSocket): void {
    let set = this.sockets.get(taskId);
    if (!set) {
      set = new Set();
      this.sockets.set(taskId, set);
    }
    set.add(socket);
    socket.on("close", () => {
      set!.delete(socket);
      if (set!.size === 0 && this.sockets.get(taskId) === set) this.sockets.delete(taskId);
    });
  }

  listeners(taskId: string): number {
    return this.sockets.get(taskId)?.size ?? 0;
  }

  publish(taskId: string, kind: TaskStreamMessage["kind"], data: Record<string, unknown>): void {
    const set = this.sockets.get(taskId);
    if (!set || set.size === 0) return;
    const frame = JSON.stringify({ kind, data } satisfies TaskStreamMessage);
    for (const socket of set) if (socket.readyState === socket.OPEN) socket.send(frame);
  }
}
