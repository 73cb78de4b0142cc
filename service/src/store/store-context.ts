import type { Db } from "../db/connection.ts";

/**
 * What the storage layer needs: the database and the clock that stamps rows. The service's
 * context has both, so areas and the engine pass their own context as it is; the store itself
 * knows nothing of routes, sockets or runners.
 */
export interface StoreContext {
  db: Db;
  now(): number;
}
