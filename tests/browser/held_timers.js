// Timers that run only when a test says so, for pages whose timing is under
// test. holdTimers runs in the page before its own script; runTimers moves
// the page's timer clock on and fires what falls due, in order.
export function holdTimers() {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  const add = (callback, delay, args, repeats) => {
    const wait = Math.max(0, Number(delay) || 0);
    timers.set(nextId, { callback, args, at: now + wait, every: repeats ? Math.max(1, wait) : 0 });
    return nextId++;
  };
  window.setTimeout = (callback, delay, ...args) => add(callback, delay, args, false);
  window.setInterval = (callback, delay, ...args) => add(callback, delay, args, true);
  window.clearTimeout = (id) => { timers.delete(id); };
  window.clearInterval = window.clearTimeout;
  window.heldTimers = {
    pending: () => timers.size,
    runFor(ms) {
      const end = now + ms;
      for (;;) {
        const due = [...timers].filter(([, t]) => t.at <= end).sort(([, a], [, b]) => a.at - b.at)[0];
        if (!due) break;
        const [id, timer] = due;
        now = timer.at;
        if (timer.every) timer.at += timer.every;
        else timers.delete(id);
        timer.callback(...timer.args);
      }
      now = end;
    },
  };
}

export async function runTimers(page, ms) {
  await page.evaluate((step) => window.heldTimers.runFor(step), ms);
}

export async function pendingTimers(page) {
  return page.evaluate(() => window.heldTimers.pending());
}
