import { useEffect, useState } from "preact/hooks";

/**
 * Whole seconds counting down by one each second to 0. The timer exists only while the count is
 * above 0, and goes with the component.
 */
export function useCountdown(): [seconds: number, start: (seconds: number) => void] {
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    if (seconds <= 0) return;
    const timer = setTimeout(() => setSeconds((s) => Math.max(0, s - 1)), 1000);
    return () => clearTimeout(timer);
  }, [seconds]);
  return [seconds, (value: number) => setSeconds(Math.max(0, Math.floor(value)))];
}
