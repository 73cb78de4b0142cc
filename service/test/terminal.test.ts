import assert from "node:assert/strict";
import { mkdtempSync, realpathSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, it } from "node:test";
import { WebSocket } from "ws";
import { startTestService, waitFor, waitForStatus, wsBase, type TestService } from "./helpers.ts";

interface Terminal {
  ws: WebSocket;
  frames: { kind: string; data: any }[];
  output(): string;
  type(text: string): void;
  closed: Promise<number>;
}

async function connect(s: TestService, token: string, cwd: string, tab?: string): Promise<Terminal> {
  const { ticket } = (await s.api("POST", "/api/auth/ws-ticket", { token, body: {} })).body;
  const tabQuery = tab === undefined ? "" : `&tab=${encodeURIComponent(tab)}`;
  const ws = new WebSocket(`${wsBase(s.url)}/ws/terminal?cwd=${encodeURIComponent(cwd)}${tabQuery}&ticket=${encodeURIComponent(ticket)}`);
  const frames: { kind: string; data: any }[] = [];
  const chunks: Buffer[] = [];
  ws.on("message", (data, isBinary) => {
    if (isBinary) chunks.push(Buffer.from(data as Buffer));
    else frames.push(JSON.parse(String(data)));
  });
  const closed = new Promise<number>((resolve) => ws.on("close", (code) => resolve(code)));
  await new Promise<void>((resolve, reject) => {
    ws.once("open", () => resolve());
    ws.once("error", reject);
  });
  return {
    ws, frames, closed,
    output: () => Buffer.concat(chunks).toString("utf8"),
    type: (text) => ws.send(Buffer.from(text, "utf8"), { binary: true }),
  };
}

async function untilOutput(term: Terminal, pattern: RegExp, what: string): Promise<void> {
  await waitFor(() => pattern.test(term.output()) || undefined, 10_000, what);
}

describe("terminal", () => {
  it("opens a shell in the project folder and keeps it, with a replay, across connections", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const project = (await s.api("POST", "/api/projects", { token, body: { name: "Term" } })).body;
    const first = await connect(s, token, project.project_dir);
    await waitFor(() => first.frames.find((frame) => frame.kind === "ready"), 5000, "ready");
    const folder = realpathSync(path.join(s.dataDir, "workspace", project.project_dir.split("/").pop()));
    // "folder" is the one the prompt shows, so the terminal's header can name it.
    assert.deepEqual(first.frames[0], { kind: "ready", data: { shell: "bash", cwd: project.project_dir, folder, fresh: true } });
    first.ws.send(JSON.stringify({ kind: "resize", cols: 123, rows: 45 }));
    first.type("export QX_MARK=kept; echo sum-$((6*7)); pwd; stty size\n");
    await untilOutput(first, /sum-42[\s\S]*45 123/, "the echo and the size");
    assert.ok(first.output().includes(folder), "pwd names the project folder");
    first.ws.close();
    await first.closed;

    const second = await connect(s, token, project.project_dir);
    await waitFor(() => second.frames.find((frame) => frame.kind === "replay"), 5000, "replay");
    assert.deepEqual(second.frames.map((frame) => frame.kind), ["ready", "replay"]);
    assert.equal(second.frames[0]!.data.fresh, false, "the second socket joins the same shell");
    assert.match(Buffer.from(second.frames[1]!.data.b64, "base64").toString("utf8"), /sum-42/);
    second.type("echo again-$QX_MARK\n");
    await untilOutput(second, /again-kept/, "the same shell");
    second.ws.close();
    await second.closed;

    // A restart ends every shell; the next connection says its shell is new and replays nothing.
    const restarted = await s.restart();
    const third = await connect(restarted, token, project.project_dir);
    await waitFor(() => third.frames.find((frame) => frame.kind === "ready"), 5000, "ready after restart");
    assert.deepEqual(third.frames, [{ kind: "ready", data: { shell: "bash", cwd: project.project_dir, folder, fresh: true } }]);
    third.type("echo after-[$QX_MARK]\n");
    await untilOutput(third, /after-\[\]/, "a new shell without the old variable");
    third.ws.close();
  });

  it("gives each tab on a folder a shell of its own, and finds a tab's shell again by its number", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const project = (await s.api("POST", "/api/projects", { token, body: { name: "Tabs" } })).body;
    const ready = async (term: Terminal) => (await waitFor(() => term.frames.find((frame) => frame.kind === "ready"), 5000, "ready")).data;
    const first = await connect(s, token, project.project_dir);
    assert.equal((await ready(first)).fresh, true);
    first.type("export QX_TAB=one\n");
    const second = await connect(s, token, project.project_dir, "2");
    assert.equal((await ready(second)).fresh, true);
    second.type("echo tab2-[$QX_TAB]; export QX_TAB=two\n");
    await untilOutput(second, /tab2-\[\]/, "a shell without the first tab's variable");
    second.ws.close();
    await second.closed;

    // Numbers outside 1 to 4, or not numbers, are the first tab, never a shell of their own.
    for (const tab of ["1", "0", "5", "x", "2abc"]) {
      const again = await connect(s, token, project.project_dir, tab);
      assert.equal((await ready(again)).fresh, false, `tab ${tab}`);
      again.type(`echo again-${tab}-$QX_TAB\n`);
      await untilOutput(again, new RegExp(`again-${tab}-one`), `tab ${tab} in the first shell`);
      again.ws.close();
      await again.closed;
    }
    const secondAgain = await connect(s, token, project.project_dir, "2");
    assert.equal((await ready(secondAgain)).fresh, false);
    secondAgain.type("echo back-$QX_TAB\n");
    await untilOutput(secondAgain, /back-two/, "the second tab's own shell");
    secondAgain.ws.close();
    first.ws.close();
  });

  it("refuses folders outside the user's projects and opens the user's home instead", async (t) => {
    const s = await startTestService(t);
    const alice = await s.signUp();
    const bob = await s.signUp();
    const bobs = (await s.api("POST", "/api/projects", { token: bob, body: { name: "Bobs" } })).body;
    const aliceId = (await s.api("GET", "/api/auth/me", { token: alice })).body.id;
    const cases: [string, string][] = [
      ["/workspace/../../etc", "cwd: must not contain . or .. segments"],
      ["/etc", "not_found"],
      [bobs.project_dir, "not_found"],
    ];
    for (const [cwd, reason] of cases) {
      const term = await connect(s, alice, cwd);
      await waitFor(() => term.frames.find((frame) => frame.kind === "ready"), 5000, "ready");
      assert.equal(term.frames[0]!.kind, "error", cwd);
      assert.ok(term.frames[0]!.data.message.includes(reason), `${cwd}: ${term.frames[0]!.data.message}`);
      assert.deepEqual([term.frames[1]!.kind, term.frames[1]!.data.shell, term.frames[1]!.data.cwd], ["ready", "bash", "/workspace"]);
      const home = realpathSync(path.join(s.dataDir, "terminal-homes", aliceId));
      term.type("pwd\n");
      await untilOutput(term, new RegExp(home.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")), `home folder for ${cwd}`);
      term.ws.close();
      await term.closed;
    }
  });

  it("opens in a local project's own folder", async (t) => {
    const folder = realpathSync(mkdtempSync(path.join(os.tmpdir(), "quorix-local-term-")));
    t.after(() => rmSync(folder, { recursive: true, force: true }));
    const s = await startTestService(t);
    const token = await s.signUp();
    await s.api("POST", "/api/projects", { token, body: { name: "Local", local: true, folder_path: folder } });
    const term = await connect(s, token, folder);
    await waitFor(() => term.frames.find((frame) => frame.kind === "ready"), 5000, "ready");
    assert.deepEqual(term.frames, [{ kind: "ready", data: { shell: "bash", cwd: folder, folder, fresh: true } }]);
    term.type("pwd\n");
    await untilOutput(term, new RegExp(`[\r\n]${folder.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\r\n`), "the local folder");
    term.ws.close();
  });

  it("keeps at most four shells per user, ending an unwatched one for a new folder", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const dirs: string[] = [];
    for (let i = 0; i < 5; i++) dirs.push((await s.api("POST", "/api/projects", { token, body: { name: `Shell ${i}` } })).body.project_dir);
    const open: Terminal[] = [];
    for (const dir of dirs.slice(0, 4)) {
      const term = await connect(s, token, dir);
      await waitFor(() => term.frames.find((frame) => frame.kind === "ready"), 5000, "ready");
      open.push(term);
    }
    const refused = await connect(s, token, dirs[4]!);
    assert.equal(await refused.closed, 4009);
    assert.deepEqual(refused.frames.map((frame) => frame.kind), ["error"]);

    open[0]!.ws.close();
    await open[0]!.closed;
    const fifth = await connect(s, token, dirs[4]!);
    await waitFor(() => fifth.frames.find((frame) => frame.kind === "ready"), 5000, "ready");
    // The shell of the first folder was the one ended: coming back to it starts afresh, without a replay.
    fifth.ws.close();
    await fifth.closed;
    const back = await connect(s, token, dirs[1]!);
    await waitFor(() => back.frames.find((frame) => frame.kind === "replay"), 5000, "replay of a kept shell");
    back.ws.close();
    const first = await connect(s, token, dirs[0]!);
    await waitFor(() => first.frames.find((frame) => frame.kind === "ready"), 5000, "ready");
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.deepEqual(first.frames.map((frame) => frame.kind), ["ready"]);
    for (const term of [...open.slice(1), first]) term.ws.close();
  });

  it("answers exhausted limits with a limit frame and closes", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const me = (await s.api("GET", "/api/auth/me", { token })).body;
    s.service.ctx.db.prepare("INSERT INTO usage (user_id, model, tokens, ts) VALUES (?, 'quorix-coder-m', 10000000, ?)").run(me.id, s.clock.now());
    const term = await connect(s, token, "/workspace");
    assert.equal(await term.closed, 4008);
    assert.equal(term.frames.length, 1);
    assert.equal(term.frames[0]!.kind, "limit");
    assert.match(term.frames[0]!.data.message, /Limit exhausted/);
  });

  it("is not offered by a service that listens beyond this machine", async (t) => {
    const s = await startTestService(t, { allowPublic: true });
    const token = await s.signUp();
    const term = await connect(s, token, "/workspace");
    assert.equal(await term.closed, 4003);
    assert.deepEqual(term.frames.map((frame) => frame.kind), ["error"]);
    assert.equal(term.output(), "");
  });

  it("shows the agent's server commands in a terminal open on the same project", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const project = (await s.api("POST", "/api/projects", { token, body: { name: "Watched" } })).body;
    const term = await connect(s, token, project.project_dir);
    await waitFor(() => term.frames.find((frame) => frame.kind === "ready"), 5000, "ready");
    const task = await s.api("POST", "/api/tasks", { token, body: { title: "Write a python helper", prompt: "Write a python helper #steps=1", auto_resume: true, project_name: "Watched", project_id: project.project_id, project_dir: project.project_dir, execution: "server", auto_exec: true } });
    await waitForStatus(s, token, task.body.id, ["done", "failed"]);
    const frame = await waitFor(() => term.frames.find((item) => item.kind === "agent_output"), 5000, "agent output");
    assert.match(Buffer.from(frame.data.b64, "base64").toString("utf8"), /^\$ /);
    assert.match(frame.data.explanation, /^Write a python helper · exit /);
    term.ws.close();
  });
});
