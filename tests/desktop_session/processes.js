// Programs the test starts and ends itself, each by its process id.
import { spawn } from 'node:child_process';
import { closeSync, openSync, readFileSync } from 'node:fs';
import { readdir } from 'node:fs/promises';
import { waitFor } from '../support/wait_for.js';

export class Process {
  // Starts argv[0] (looked up on env.PATH) with its output going to the file
  // `log`, or kept in `output` when `log` is null.
  constructor(argv, { env, log = null, cwd = undefined }) {
    const out = log ? openSync(log, 'a') : 'pipe';
    this.name = argv[0];
    this.output = '';
    this.child = spawn(argv[0], argv.slice(1), { env, cwd, stdio: ['ignore', out, out] });
    if (log) closeSync(out);
    else for (const stream of [this.child.stdout, this.child.stderr]) stream.on('data', (chunk) => { this.output += chunk; });
    this.exited = new Promise((resolve, reject) => {
      this.child.on('error', reject);
      this.child.on('exit', (code, signal) => resolve({ code, signal }));
    });
    this.exited.catch(() => {});
  }

  get pid() { return this.child.pid; }
  get running() { return this.child.exitCode === null && this.child.signalCode === null; }

  async waitForExit(timeoutMs = 10000) {
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${this.name} did not end: ${this.output}`)), timeoutMs);
    });
    try {
      return await Promise.race([this.exited, late]);
    } finally {
      clearTimeout(timer);
    }
  }

  // Asks the process to end, then makes it.
  async end() {
    if (!this.running) return;
    await endPid(this.pid, () => !this.running);
    await this.exited;
  }
}

// Ends process `pid` (not necessarily a child of ours): SIGTERM, then SIGKILL
// if it is still there after a few seconds. `gone` tells when it has ended.
export async function endPid(pid, gone = () => !alive(pid)) {
  try {
    process.kill(pid, 'SIGTERM');
  } catch {
    return;
  }
  try {
    await waitFor(gone, `process ${pid} to end`, 5000);
  } catch {
    process.kill(pid, 'SIGKILL');
    await waitFor(gone, `process ${pid} to be killed`, 5000);
  }
}

// A process that has ended but is not yet reaped by its parent counts as gone.
export function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

// The numbers of the processes running on the machine now.
export async function processIds() {
  return (await readdir('/proc')).filter((name) => /^\d+$/.test(name));
}
