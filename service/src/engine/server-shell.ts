import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { resolveInside } from "../folders/workspace-paths.ts";

export interface ShellResult {
  exit_code: number;
  stdout: string;
  stderr: string;
}

/**
 * The server side of the scripted agent's commands. It runs nothing: it answers the few commands
 * the scripts use (ls, cat, test -f, echo) from the task's folder, read-only and confined to it.
 */
export function runServerCommand(cmd: string[], cwd: string): ShellResult {
  const [name, ...args] = cmd;
  const operands = args.filter((arg) => !arg.startsWith("-"));
  switch (name) {
    case "ls": {
      const target = resolveInside(cwd, operands[0] ?? "");
      if (!target || !existsSync(target)) return { exit_code: 2, stdout: "", stderr: `ls: cannot access '${operands[0] ?? "."}': No such file or directory` };
      const entries = readdirSync(target).sort();
      const lines = entries.map((entry) => {
        const stat = statSync(`${target}/${entry}`);
        return `${stat.isDirectory() ? "d" : "-"}rw-r--r-- 1 quorix quorix ${String(stat.size).padStart(8)} ${entry}`;
      });
      return { exit_code: 0, stdout: `total ${entries.length}\n${lines.join("\n")}${lines.length ? "\n" : ""}`, stderr: "" };
    }
    case "cat": {
      const target = resolveInside(cwd, operands[0] ?? "");
      if (!target || !existsSync(target) || !statSync(target).isFile()) return { exit_code: 1, stdout: "", stderr: `cat: ${operands[0] ?? ""}: No such file or directory` };
      return { exit_code: 0, stdout: readFileSync(target, "utf8").slice(0, 20_000), stderr: "" };
    }
    case "test": {
      const target = resolveInside(cwd, operands[0] ?? "");
      const ok = !!target && existsSync(target) && (args[0] !== "-f" || statSync(target).isFile());
      return { exit_code: ok ? 0 : 1, stdout: "", stderr: "" };
    }
    case "echo":
      return { exit_code: 0, stdout: `${args.join(" ")}\n`, stderr: "" };
    default:
      return { exit_code: 127, stdout: "", stderr: `${name ?? ""}: command not found` };
  }
}
