// Starts the real program in a temp home with stub desktop tools, and a
// headless browser to drive its page: Chromium or Firefox ESR, as
// TALLYWREN_TEST_BROWSER says, both through puppeteer-core.
import { spawn } from 'node:child_process';
import { chmod, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import puppeteer from 'puppeteer-core';
import { chromiumFlags } from '../support/chromium.js';
import { servingPort } from '../support/port_file.js';
import { waitFor } from '../support/wait_for.js';

export { sleep, waitFor };

export const binary = process.env.TALLYWREN_BINARY;
if (!binary) throw new Error('set TALLYWREN_BINARY to the tallywren program');

export const browserName = process.env.TALLYWREN_TEST_BROWSER || 'chromium';
if (!['chromium', 'firefox'].includes(browserName)) throw new Error(`no browser called ${browserName}`);

export const artifactsDir = join(
  process.env.TALLYWREN_BROWSER_ARTIFACTS || join(tmpdir(), 'tallywren-browser-artifacts'), browserName);

export const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// The desktop tools the program may start. Each stub records its arguments,
// NUL-separated, in a file named after the tool and the time of the call; the
// real tools never run because PATH holds nothing but the stubs.
const stubTools = ['xdg-open', 'notify-send', 'xdotool'];

// The key of the school day running now: a day runs from 04:00 to 03:59 the
// next morning and is named after the date it began on.
export function schoolDayKey(now = new Date()) {
  const day = new Date(now);
  if (day.getHours() < 4) day.setDate(day.getDate() - 1);
  const pad = (n) => String(n).padStart(2, '0');
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}

export const weekdays = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];

// Settings for a program that has been set up and that raises no reminder of
// its own while a test runs (no startup reminder, no editor, no checkout).
export function quietSettings(overrides = {}) {
  return {
    onboardingComplete: true,
    backgroundEnabled: true,
    startupReminderEnabled: false,
    smartReminderEnabled: false,
    checkoutReminderEnabled: false,
    ...overrides,
  };
}

export class Program {
  // settings/state: objects written as settings.json/state.json before the
  // start (null leaves the file out); tools: which stubs exist on PATH.
  static async start({ settings = quietSettings(), state = null, args = ['--background'], tools = stubTools,
                       autostart = false } = {}) {
    const root = await mkdtemp(join(tmpdir(), 'tallywren-browser-'));
    const program = new Program(root);
    await mkdir(program.dataDir, { recursive: true, mode: 0o700 });
    await mkdir(program.binDir);
    await mkdir(program.recordsDir);
    if (settings) await writeFile(join(program.dataDir, 'settings.json'), JSON.stringify(settings, null, 2));
    if (state) await writeFile(join(program.dataDir, 'state.json'), JSON.stringify(state, null, 2));
    if (autostart) {
      await mkdir(join(program.configHome, 'autostart'));
      await writeFile(program.autostartPath, '[Desktop Entry]\nType=Application\nName=Tallywren\n');
    }
    for (const tool of tools) await program.#writeStub(tool);
    program.#spawn(args);
    await program.#waitUntilServing();
    return program;
  }

  constructor(root) {
    this.root = root;
    this.home = join(root, 'home');
    this.configHome = join(root, 'config');
    this.dataDir = join(this.configHome, 'tallywren');
    this.binDir = join(root, 'bin');
    this.recordsDir = join(root, 'records');
    this.autostartPath = join(this.configHome, 'autostart', 'Tallywren.desktop');
    this.stderr = '';
  }

  get url() { return `http://127.0.0.1:${this.port}/`; }

  async #writeStub(tool) {
    const record = join(this.recordsDir, tool);
    const script = '#!/bin/sh\n' +
      `f="${record}.$(/bin/date +%s%N).$$"\n` +
      `printf '%s\\0' "$@" > "$f.tmp" && /bin/mv "$f.tmp" "$f"\n`;
    const path = join(this.binDir, tool);
    await writeFile(path, script);
    await chmod(path, 0o755);
  }

  #spawn(args) {
    this.child = spawn(binary, args, {
      env: { HOME: this.home, XDG_CONFIG_HOME: this.configHome, PATH: this.binDir, LANG: 'C.UTF-8' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    this.child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    this.exited = new Promise((resolve) => {
      this.child.on('exit', (code, signal) => resolve({ code, signal }));
    });
  }

  async #waitUntilServing() {
    let exit = null;
    this.exited.then((result) => { exit = result; });
    const digits = await waitFor(async () => {
      if (exit) throw new Error(`tallywren ended (${JSON.stringify(exit)}): ${this.stderr}`);
      return servingPort(this.dataDir);
    }, 'the port file', 10000);
    this.port = Number(digits);
  }

  // The argument lists the stub `tool` was started with, oldest first.
  async calls(tool) {
    const names = (await readdir(this.recordsDir))
      .filter((name) => name.startsWith(tool + '.') && !name.endsWith('.tmp'))
      .sort();
    const calls = [];
    for (const name of names) {
      const text = await readFile(join(this.recordsDir, name), 'utf8');
      calls.push(text.split('\0').slice(0, -1));
    }
    return calls;
  }

  async waitForCalls(tool, count) {
    return waitFor(async () => {
      const calls = await this.calls(tool);
      return calls.length >= count && calls;
    }, `${count} call(s) of ${tool}`);
  }

  async readJson(name) {
    return JSON.parse(await readFile(join(this.dataDir, name), 'utf8'));
  }

  async status() {
    const reply = await fetch(new URL('/api/state', this.url));
    return reply.json();
  }

  async post(body) {
    const reply = await fetch(new URL('/api/action', this.url), {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
    });
    return { status: reply.status, body: await reply.json() };
  }

  get running() { return this.child.exitCode === null && this.child.signalCode === null; }

  async stop() {
    if (this.running) {
      this.child.kill('SIGKILL');
      await this.exited;
    }
    await rm(this.root, { recursive: true, force: true });
  }
}

// Motion.reduced starts a browser whose user asked for reduced motion.
export const Motion = { full: 'full', reduced: 'reduced' };

export async function launchBrowser({ motion = Motion.full } = {}) {
  const reduced = motion === Motion.reduced;
  if (browserName === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      extraPrefsFirefox: reduced ? { 'ui.prefersReducedMotion': 1 } : {},
    });
  }
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...chromiumFlags(), ...(reduced ? ['--force-prefers-reduced-motion'] : [])],
  });
}

// Runs in the page before its own script: keeps the body of every request
// the page sends, which not every browser tells its driver.
function recordSentBodies() {
  const send = window.fetch;
  window.sentBodies = [];
  window.fetch = function (resource, options) {
    if (options && options.body) window.sentBodies.push(options.body);
    return send.apply(this, arguments);
  };
}

// A fresh page in a browser context of its own, with every request it makes
// recorded in `page.requests`. `routes` maps a path to a function that
// answers the page's requests for it (with request.respond or .abort).
export async function openPage(browser, program, { path = '', viewport = { width: 1280, height: 900 }, routes = {},
                                                   beforeStart = null } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(recordSentBodies);
  if (beforeStart) await page.evaluateOnNewDocument(beforeStart);
  page.requests = [];
  const routed = Object.keys(routes).length > 0;
  if (routed) await page.setRequestInterception(true);
  page.on('request', (request) => {
    page.requests.push({ method: request.method(), url: request.url(), at: Date.now() });
    if (!routed) return;
    const answer = routes[new URL(request.url()).pathname];
    if (answer) answer(request);
    else request.continue();
  });
  await page.goto(new URL(path, program.url).href);
  return page;
}

export async function closePage(page) {
  await page.browserContext().close();
}

// Answers a routed request as the program would, with a JSON body.
export function respondJson(request, status, body) {
  return request.respond({ status, contentType: 'application/json', body: JSON.stringify(body) });
}

export function statusLoads(page) {
  return page.requests.filter((r) => r.method === 'GET' && new URL(r.url).pathname === '/api/state');
}

// The actions the page posted since it was last loaded, oldest first.
export async function actionPosts(page) {
  return (await page.evaluate(() => window.sentBodies)).map((body) => JSON.parse(body));
}

// Waits for the first status load to have filled the page.
export async function loaded(page) {
  await page.waitForFunction(() => document.getElementById('todayText').textContent !== 'Loading…');
}

export async function text(page, id) {
  return page.$eval('#' + id, (el) => el.textContent);
}

export async function value(page, selector) {
  return page.$eval(selector, (el) => el.value);
}

export async function isChecked(page, selector) {
  return page.$eval(selector, (el) => el.checked);
}

export async function isVisible(page, selector) {
  return page.$eval(selector, (el) => el.checkVisibility());
}

// Puts `text` in a field the way typing would: the field changes and says so.
export async function fill(page, selector, text) {
  await page.$eval(selector, (el, typed) => {
    el.focus();
    el.value = typed;
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }, text);
}

export async function setChecked(page, selector, on) {
  if ((await isChecked(page, selector)) !== on) await page.click(selector);
}

// A selector for the element that the browser's accessibility tree names
// `name`, with `role` when given.
export function named(name, role = null) {
  return `::-p-aria([name=${JSON.stringify(name)}]${role ? `[role="${role}"]` : ''})`;
}

// Waits until the message line `id` reads something other than `old`.
export async function nextMessage(page, id = 'msg', old = '') {
  await page.waitForFunction((i, o) => document.getElementById(i).textContent !== o, {}, id, old);
  return text(page, id);
}

// Another tab in front of `page`, which the browser then reports hidden.
// A hidden page draws no frames, so it is asked from here, not from within.
async function waitForVisibility(page, state) {
  await waitFor(async () => (await page.evaluate(() => document.visibilityState)) === state, `a ${state} page`);
}

export async function hide(page) {
  const other = await page.browserContext().newPage();
  await other.bringToFront();
  await waitForVisibility(page, 'hidden');
  return other;
}

export async function show(page) {
  await page.bringToFront();
  await waitForVisibility(page, 'visible');
}
