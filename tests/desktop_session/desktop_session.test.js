// The program on a real desktop: an X server, a session bus, a window
// manager, a notification daemon, xdg-open with Chromium as the default
// browser, a window of a process named `code`, and dex for the sign-in entry.
// The steps follow one student's evening and depend on the ones before them.
import assert from 'node:assert/strict';
import { copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { DefaultBrowser } from './browser.js';
import { Desktop } from './desktop.js';
import { servingPort } from '../support/port_file.js';
import { waitFor } from '../support/wait_for.js';
import { Process, alive, endPid, processIds } from './processes.js';

const binary = process.env.TALLYWREN_BINARY;
if (!binary) throw new Error('set TALLYWREN_BINARY to the tallywren program');

const screen = { width: 1366, height: 768 };
// Where the page is photographed in the real window, for a human to look at.
const artifactsDir = process.env.TALLYWREN_BROWSER_ARTIFACTS
  ? join(process.env.TALLYWREN_BROWSER_ARTIFACTS, 'desktop-session') : null;

// A time zone in which it is now past nine in the evening: past the usual
// 17:00 finish, and hours before the school day ends at 04:00.
function eveningZone() {
  const east = (21 - new Date().getUTCHours() + 24) % 24;
  return `TWN-${east}`;
}

const reminders = {
  checkout: { appName: 'Tallywren', title: 'Wren — time to check out?',
    body: "Your school day is nearly finished. Check out when you're done." },
  commit: { appName: 'Tallywren', title: 'Wren — save your work',
    body: 'Commit or push your work, then take a quick break if you need one.' },
  editorClosed: { appName: 'Tallywren', title: 'Wren — finished for today?',
    body: "Remember to commit or push, then check out if you're done." },
};

let dir;
let env;
let desktop;
let browser;
let driver;
const windows = [];
let program;
let quietStart;

function xdotool(...args) {
  return new Process(['xdotool', ...args], { env });
}

// The id of the top-level window of process `pid`, once it is shown.
async function windowOf(pid) {
  const search = xdotool('search', '--sync', '--onlyvisible', '--pid', String(pid));
  await search.waitForExit();
  return search.output.trim().split('\n')[0];
}

// Makes `window` the active one through the window manager, as a click on it
// would; the manager may still be starting, so a refusal is tried again.
async function activate(window) {
  await waitFor(async () => (await xdotool('windowactivate', '--sync', window).waitForExit()).code === 0,
    `window ${window} to take the focus`, 15000);
}

async function focusedPid() {
  const query = xdotool('getactivewindow', 'getwindowpid');
  await query.waitForExit();
  return Number(query.output.trim());
}

async function notifications(count) {
  return waitFor(() => {
    const seen = desktop.notifications();
    return seen.length >= count && seen;
  }, `${count} notifications`, 15000);
}

// The tab of the browser that shows `url` and is not among `known`.
async function newPage(url, known) {
  return waitFor(async () => (await driver.pages()).find((page) => page.url() === url && !known.includes(page)),
    `a tab at ${url}`, 15000);
}

// Waits on changes to the page rather than on its frames: a tab in the
// background draws none.
async function shows(page, id, wanted) {
  await page.waitForFunction((i, w) => document.getElementById(i).textContent === w,
    { polling: 'mutation', timeout: 10000 }, id, wanted);
}

// Whether a process named as the editor runs anywhere on the machine: the
// program watches them all, so one the test did not start would bring
// reminders of its own.
async function editorRunning() {
  for (const pid of await processIds()) {
    const name = (await readFile(`/proc/${pid}/comm`, 'utf8').catch(() => '')).trim().toLowerCase();
    if (['code', 'code-insiders'].includes(name) && alive(Number(pid))) return true;
  }
  return false;
}

before(async () => {
  dir = await mkdtemp(join(tmpdir(), 'tallywren-desktop-'));
  const bin = join(dir, 'bin');
  for (const folder of ['bin', 'home', 'config/tallywren', 'data', 'run']) {
    await mkdir(join(dir, folder), { recursive: true, mode: 0o700 });
  }
  env = {
    PATH: `${bin}:/usr/local/bin:/usr/bin:/bin`, HOME: join(dir, 'home'), XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_DATA_HOME: join(dir, 'data'), XDG_RUNTIME_DIR: join(dir, 'run'), LANG: 'C.UTF-8', TZ: eveningZone(),
  };
  // A student who has not been through the setup yet, with work reminders a
  // minute apart so that the test needs to wait only that long.
  await writeFile(join(dir, 'config/tallywren/settings.json'), JSON.stringify({
    onboardingComplete: false, reminderMinutes: 1, typicalFinishTime: '17:00', scheduleEnabled: false,
  }));
  // The editor that the program watches is whatever runs as `code`: a copy
  // of xterm, which names its process on its window as editors do.
  await copyFile('/usr/bin/xterm', join(bin, 'code'));

  await waitFor(async () => !(await editorRunning()),
    'other programs named code to end (this test needs to be the only one on the machine)', 60000);

  desktop = new Desktop(dir, env);
  await desktop.start(screen);
  browser = new DefaultBrowser(dir, env, screen);
  await browser.install();
});

after(async () => {
  if (program?.running) await program.end();
  if (quietStart) await endPid(quietStart.pid);
  for (const window of windows) await window.end();
  await browser?.end();
  await desktop?.stop();
  await rm(dir, { recursive: true, force: true });
});

describe('an evening with Tallywren on a real desktop', () => {
  let pageAddress;
  let firstTab;
  let secondTab;
  let checkedInAt;

  test('a first start opens the page in the default browser, with the setup in view', async () => {
    program = new Process([binary], { env });
    const port = await waitFor(() => servingPort(join(dir, 'config/tallywren')), 'the port file', 15000);
    pageAddress = `http://127.0.0.1:${port}/`;
    assert.deepEqual(await browser.waitForTabs(1), [pageAddress]);

    driver = await browser.connect();
    firstTab = await newPage(pageAddress, []);
    await firstTab.waitForFunction(() => !document.getElementById('setup').hidden, { polling: 'mutation' });
    // Seen in the real window: no scrolling needed to reach the button.
    const seen = await firstTab.evaluate(() => {
      const box = document.getElementById('setupBtn').getBoundingClientRect();
      return { inView: box.top >= 0 && box.bottom <= window.innerHeight, window: [window.innerWidth, window.innerHeight],
        scrolls: document.documentElement.scrollHeight > window.innerHeight };
    });
    assert.deepEqual({ inView: seen.inView, scrolls: seen.scrolls }, { inView: true, scrolls: false },
      `in a ${seen.window.join('×')} page area`);
    if (artifactsDir) {
      await mkdir(artifactsDir, { recursive: true });
      await firstTab.screenshot({ path: join(artifactsDir, 'setup-in-window.png') });
    }

    // Start at sign-in is turned on later, from the command line.
    await firstTab.click('#setupAuto');
    await firstTab.click('#setupBtn');
    await firstTab.waitForFunction(() => document.getElementById('setup').hidden, { polling: 'mutation' });
  });

  test('a second start opens the page again and ends with status 0', async () => {
    const second = new Process([binary], { env });
    assert.deepEqual(await second.waitForExit(), { code: 0, signal: null });
    assert.deepEqual(await browser.waitForTabs(2), [pageAddress, pageAddress]);
    secondTab = await newPage(pageAddress, [firstTab]);
    await shows(secondTab, 'todayText', 'Not checked in yet');
  });

  test('a check-in past the finish time brings the checkout reminder and its page', async () => {
    await firstTab.bringToFront();
    await firstTab.click('#checkedInBtn');
    checkedInAt = Date.now();
    await shows(firstTab, 'msg', 'Done.');
    const seen = await notifications(1);
    assert.deepEqual(seen, [reminders.checkout]);
    const tabs = await browser.waitForTabs(3);
    assert.deepEqual(tabs.filter((url) => url !== pageAddress), [`${pageAddress}?mode=checkout`]);
    const checkoutTab = await newPage(`${pageAddress}?mode=checkout`, []);
    await shows(checkoutTab, 'modeTitle', 'Finished for today?');
  });

  test('the tab opened before the check-in shows it once the student comes back to it', async () => {
    await secondTab.bringToFront();
    await shows(secondTab, 'todayText', 'Checked in — work reminders can continue');
  });

  test('with the editor open but another window focused, no work reminder comes', async () => {
    const editor = new Process(['code', '-title', 'editor'], { env });
    const other = new Process(['xterm', '-title', 'other'], { env });
    windows.push(editor, other);
    const otherWindow = await windowOf(other.pid);
    await windowOf(editor.pid);
    await activate(otherWindow);
    // The commit reminder falls due a minute after the check-in; a few ticks
    // more show that it waits for the editor.
    await sleep(Math.max(0, checkedInAt + 66_000 - Date.now()));
    assert.equal(await focusedPid(), other.pid, 'the other window kept the focus');
    assert.equal(desktop.notifications().length, 1);
    assert.equal((await browser.tabs()).length, 3);
  });

  test('focusing the editor brings the commit reminder and its page', async () => {
    const [editor] = windows;
    await activate(await windowOf(editor.pid));
    assert.equal(await focusedPid(), editor.pid);
    const seen = await notifications(2);
    assert.deepEqual(seen.slice(1), [reminders.commit]);
    const tabs = await browser.waitForTabs(4);
    assert.equal(tabs.filter((url) => url === `${pageAddress}?mode=commit`).length, 1);
  });

  test('closing the editor\'s window brings "finished for today?"', async () => {
    const [editor] = windows;
    await activate(await windowOf(editor.pid));
    // The window manager's own close key, as the student would press it.
    await xdotool('key', 'ctrl+alt+Escape').waitForExit();
    await editor.waitForExit();
    const seen = await notifications(3);
    assert.deepEqual(seen.slice(2), [reminders.editorClosed]);
    const tabs = await browser.waitForTabs(5);
    assert.equal(tabs.filter((url) => url === `${pageAddress}?mode=checkout`).length, 2);
  });

  test('after "Exit Tallywren" a tab left open says the program is not running', async () => {
    await firstTab.bringToFront();
    await firstTab.click('#exitBtn');
    await shows(firstTab, 'msg', 'Tallywren is closing…');
    assert.deepEqual(await program.waitForExit(), { code: 0, signal: null });
    await secondTab.bringToFront();
    await secondTab.click('#pauseBtn');
    await shows(secondTab, 'msg', 'Tallywren is not running. Start it again to use this page.');
  });

  test('start at sign-in: the entry that dex runs starts the program quietly, with no page', async () => {
    const on = new Process([binary, '--autostart-on'], { env });
    assert.equal((await on.waitForExit()).code, 0);
    const autostart = join(dir, 'config/autostart');
    assert.ok(existsSync(join(autostart, 'Tallywren.desktop')));
    assert.equal(existsSync(join(dir, 'config/tallywren/port')), false, 'the exit removed the port file');

    const tabs = await browser.tabs();
    // dex leaves its output open to the programs it starts: it goes to a file.
    const dex = new Process(['dex', '-a', '-s', autostart], { env, log: join(dir, 'dex.log') });
    await dex.waitForExit();
    quietStart = await waitFor(() => startedFromEntry(), 'the program started by dex', 15000);
    await waitFor(() => existsSync(join(dir, 'config/tallywren/port')), 'the quiet start to serve', 15000);
    assert.deepEqual(quietStart.args, [binary, '--background']);
    await sleep(3000);
    assert.deepEqual(await browser.tabs(), tabs, 'no page opened');
  });
});

// The program started from the sign-in entry: a process running the binary
// with this session's data folder.
async function startedFromEntry() {
  for (const pid of await processIds()) {
    const args = (await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '')).split('\0').slice(0, -1);
    if (args[0] !== binary || !alive(Number(pid))) continue;
    const environ = await readFile(`/proc/${pid}/environ`, 'utf8').catch(() => '');
    if (environ.split('\0').includes(`XDG_CONFIG_HOME=${env.XDG_CONFIG_HOME}`)) return { pid: Number(pid), args };
  }
  return null;
}
