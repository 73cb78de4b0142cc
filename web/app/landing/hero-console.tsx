/**
 * The hero's console: a short script that types itself, in the dark look a "system" run with
 * four live meters, in the light look a source file. Under reduced motion the text is all there
 * at once and the meters hold still.
 */
import { useEffect, useState } from "preact/hooks";
import { SERVICE_ORIGIN } from "../../lib/api.ts";
import { isDark } from "../../lib/theme.ts";
import { useReducedMotion } from "../../components/use-reduced-motion.ts";

export const TYPE_STEP_MS = 28;
export const TYPE_CHARS_PER_STEP = 2;
export const METER_STEP_MS = 1800;

interface ConsoleScript {
  title: string;
  badge: string;
  lines: readonly string[];
}

const DARK_SCRIPT: ConsoleScript = {
  title: "system_brain.exe",
  badge: "NEURAL",
  lines: [
    "$ quorix launch --neural",
    "> orchestrator: 101 agents online",
    "> planner -> implementation -> test",
    "+ build succeeded in 42s",
    "+ tests 38/38 passed",
    "> deploy: " + SERVICE_ORIGIN,
  ],
};

const LIGHT_SCRIPT: ConsoleScript = {
  title: "src/ai/pipeline.ts",
  badge: "HOLO",
  lines: [
    "$ cat src/ai/pipeline.ts",
    "export const pipeline = createAI({",
    "  agents: registry.all(101),",
    '  route: smart("fast | deep"),',
    "});",
    "+ types checked - 0 errors",
  ],
};

export interface Meter {
  name: string;
  value: number;
  unit: "%" | "ms";
  /** Largest step per tick. */
  swing: number;
}

export const START_METERS: readonly Meter[] = [
  { name: "CPU", value: 23, unit: "%", swing: 7 },
  { name: "MEM", value: 41, unit: "%", swing: 7 },
  { name: "NET", value: 62, unit: "%", swing: 7 },
  { name: "LAT", value: 12, unit: "ms", swing: 4 },
];

/** One tick of the meters: a random whole step within ±swing, kept between 4 and 96. */
export function stepMeters(meters: readonly Meter[], random: () => number = Math.random): Meter[] {
  return meters.map((m) => {
    const step = Math.floor(random() * (2 * m.swing + 1)) - m.swing;
    return { ...m, value: Math.min(96, Math.max(4, m.value + step)) };
  });
}

function lineClass(line: string): string {
  if (line.startsWith("$")) return "console-cmd";
  if (line.startsWith("+")) return "console-ok";
  if (line.startsWith(">")) return "console-info";
  return "";
}

export function HeroConsole() {
  const dark = isDark.value;
  const reduced = useReducedMotion();
  const script = dark ? DARK_SCRIPT : LIGHT_SCRIPT;
  const full = script.lines.join("\n");
  const [typed, setTyped] = useState(0);
  const [meters, setMeters] = useState<readonly Meter[]>(START_METERS);

  useEffect(() => {
    if (reduced) {
      setTyped(full.length);
      return;
    }
    setTyped(0);
    const timer = setInterval(() => {
      setTyped((n) => {
        const next = Math.min(full.length, n + TYPE_CHARS_PER_STEP);
        if (next >= full.length) clearInterval(timer);
        return next;
      });
    }, TYPE_STEP_MS);
    return () => clearInterval(timer);
  }, [full, reduced]);

  useEffect(() => {
    if (!dark || reduced) return;
    const timer = setInterval(() => setMeters((m) => stepMeters(m)), METER_STEP_MS);
    return () => clearInterval(timer);
  }, [dark, reduced]);

  const shown = full.slice(0, typed).split("\n");
  return (
    <div class="hero-console" aria-hidden="true">
      <div class="console-bar">
        <span class="console-dots">
          <i />
          <i />
          <i />
        </span>
        <span class="console-title">{script.title}</span>
        <span class="console-badge">{script.badge}</span>
      </div>
      <pre class="console-body">
        {shown.map((line, index) => (
          <div key={index} class={lineClass(script.lines[index] ?? "")}>
            {line}
            {index === shown.length - 1 ? <span class="console-cursor">▍</span> : null}
          </div>
        ))}
      </pre>
      {dark ? (
        <div class="console-meters">
          {meters.map((m) => (
            <div class="console-meter" key={m.name}>
              <span>{m.name}</span>
              <b>{m.value + m.unit}</b>
              <div class="meter-track">
                <div class="meter-fill" style={{ width: m.value + "%" }} />
              </div>
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}
