// Waits until `probe` returns something truthy and returns it; for the tests
// that drive browsers and desktops from Node.js.
import { setTimeout as sleep } from 'node:timers/promises';

export async function waitFor(probe, what, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}
