import os from "node:os";
import path from "node:path";
import { defaultOptions, isLoopback, startService } from "./app.ts";
import { DEMO_EMAIL, DEMO_PASSWORD } from "./areas/seed.ts";

const USAGE = `usage: tsx service/src/main.ts [options]
  --port N          port to listen on (0 picks a free one; default 8787)
  --host ADDR       address to bind (default 127.0.0.1; loopback only unless --public)
  --public          allow a non-loopback --host
  --data DIR        folder of the database and the workspace (default: the user's data folder)
  --web DIR         static folder served as the website
  --releases DIR    folder served under /downloads/ (latest.json and installers)
  --dev             development helpers under /dev/ (mailbox, usage reset, plan)
  --seed-demo       create the demo account and projects
  --allow-origin O  one more CORS origin (repeatable)
  --fast            run the scripted agent without pauses (tests, benchmarks)
  --quiet           no log on standard error
  --help            this text`;

/** The per-user data folder: XDG on Linux, Application Support on macOS, APPDATA on Windows. */
export function defaultDataDir(): string {
  const home = os.homedir();
  if (process.platform === "win32") return path.join(process.env.APPDATA ?? path.join(home, "AppData", "Roaming"), "quorix-service");
  if (process.platform === "darwin") return path.join(home, "Library", "Application Support", "quorix-service");
  return path.join(process.env.XDG_DATA_HOME ?? path.join(home, ".local", "share"), "quorix-service");
}

interface Args {
  port: number;
  host: string;
  allowPublic: boolean;
  dataDir: string;
  webDir: string | null;
  releasesDir: string | null;
  dev: boolean;
  seedDemo: boolean;
  allowOrigins: string[];
  fast: boolean;
  quiet: boolean;
}

export function parseArgs(argv: string[]): Args {
  const args: Args = { port: 8787, host: "127.0.0.1", allowPublic: false, dataDir: defaultDataDir(), webDir: null, releasesDir: null, dev: false, seedDemo: false, allowOrigins: [], fast: false, quiet: false };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i]!;
    const value = (): string => {
      const next = argv[++i];
      if (next === undefined) throw new Error(`${arg} needs a value`);
      return next;
    };
    switch (arg) {
      case "--port": {
        const port = Number(value());
        if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error("--port must be 0 to 65535");
        args.port = port;
        break;
      }
      case "--host": args.host = value(); break;
      case "--public": args.allowPublic = true; break;
      case "--data": args.dataDir = path.resolve(value()); break;
      case "--web": args.webDir = path.resolve(value()); break;
      case "--releases": args.releasesDir = path.resolve(value()); break;
      case "--dev": args.dev = true; break;
      case "--seed-demo": args.seedDemo = true; break;
      case "--allow-origin": args.allowOrigins.push(value()); break;
      case "--fast": args.fast = true; break;
      case "--quiet": args.quiet = true; break;
      case "--help": case "-h":
        process.stdout.write(`${USAGE}\n`);
        process.exit(0);
        break;
      default:
        throw new Error(`unknown option ${arg}`);
    }
  }
  if (!args.allowPublic && !isLoopback(args.host)) throw new Error(`refusing non-loopback --host ${args.host} without --public`);
  return args;
}

async function main(): Promise<void> {
  let args: Args;
  try {
    args = parseArgs(process.argv.slice(2));
  } catch (error) {
    process.stderr.write(`${(error as Error).message}\n${USAGE}\n`);
    process.exit(2);
  }
  const service = await startService(defaultOptions({
    port: args.port, host: args.host, allowPublic: args.allowPublic, dataDir: args.dataDir, webDir: args.webDir, releasesDir: args.releasesDir,
    dev: args.dev, seedDemo: args.seedDemo, allowOrigins: args.allowOrigins, quiet: args.quiet,
    engine: args.fast ? { stepDelayMs: 0, tokenDelayMs: 0, waitPollMs: 1000, localJobTimeoutMs: 30 * 60_000 } : undefined,
  }));
  // The first line of standard output is the bound address; scripts and tests read it.
  process.stdout.write(`QUORIX service listening on ${service.url}\n`);
  process.stdout.write(`data: ${args.dataDir}${args.webDir ? ` · web: ${args.webDir}` : ""}${args.dev ? " · dev helpers on" : ""}\n`);
  if (args.seedDemo) process.stdout.write(`demo account: ${DEMO_EMAIL} / ${DEMO_PASSWORD}\n`);

  let stopping = false;
  const stop = (signal: string): void => {
    if (stopping) {
      process.stderr.write(`${signal} again: exiting at once\n`);
      process.exit(1);
    }
    stopping = true;
    process.stdout.write(`${signal}: stopping\n`);
    const force = setTimeout(() => process.exit(1), 10_000);
    force.unref();
    service.close().then(() => process.exit(0), (error) => {
      process.stderr.write(`stop failed: ${(error as Error).message}\n`);
      process.exit(1);
    });
  };
  process.on("SIGINT", () => stop("SIGINT"));
  process.on("SIGTERM", () => stop("SIGTERM"));
}

if (import.meta.url === `file://${process.argv[1]}` || process.argv[1]?.endsWith("main.ts")) {
  main().catch((error) => {
    process.stderr.write(`service failed to start: ${(error as Error).stack ?? error}\n`);
    process.exit(1);
  });
}
