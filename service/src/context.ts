import type { Db } from "./db/connection.ts";
import type { CorsPolicy } from "./http/cors.ts";
import type { Router, SessionUser } from "./http/router.ts";
import type { Logger } from "./log.ts";
import type { WsRegistry } from "./ws/registry.ts";
import type { TicketStore } from "./ws/tickets.ts";
import type { TaskStreamHub } from "./ws/task-stream.ts";
import type { Engine, EngineTiming } from "./engine/engine.ts";

export interface ServiceOptions {
  port: number;
  host: string;
  /** Allow a non-loopback `host` (`--public`). */
  allowPublic: boolean;
  /** Folder of the SQLite file and of the workspace root. */
  dataDir: string;
  /** Static folder served as the website, or null. */
  webDir: string | null;
  /** Folder of published releases (`--releases`): latest.json and the installers beside it. */
  releasesDir?: string | null;
  /** Turns on the helpers under "/dev/" and the mailbox. */
  dev: boolean;
  /** Creates the demo account and projects at start. */
  seedDemo: boolean;
  /** Extra CORS origins (`--allow-origin`), beside the desktop and the service's own. */
  allowOrigins: string[];
  /** Largest JSON body in bytes for ordinary routes. */
  jsonBodyLimit: number;
  engine: EngineTiming;
  /** Silences the log (tests). */
  quiet: boolean;
  /** Clock in milliseconds since the epoch; tests move it to pass expiry times. */
  clock: () => number;
}

/** Everything the areas share. One per running service. */
export interface AppContext {
  options: ServiceOptions;
  db: Db;
  log: Logger;
  router: Router;
  ws: WsRegistry;
  tickets: TicketStore;
  cors: CorsPolicy;
  streams: TaskStreamHub;
  engine: Engine;
  /** Folder that the interface calls "/workspace". */
  workspaceRoot: string;
  now(): number;
  /** The service's own origin, such as http://127.0.0.1:8787 (known once listening). */
  origin(): string;
  /** Resolves a bearer token to its user; set by the auth area. */
  authenticate(token: string): SessionUser | null;
}

/**
 * One area of the service (accounts, projects, tasks, ...). An area registers its routes and
 * WebSocket paths in `register`; `start` runs once the database is ready and `stop` at shutdown.
 */
export interface Area {
  name: string;
  register(ctx: AppContext): void;
  start?(ctx: AppContext): void | Promise<void>;
  stop?(ctx: AppContext): void | Promise<void>;
}
