// The main card's buttons: what they post, what the page says, when it loads
// the status again, and what the program did about it.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { holdTimers, runTimers } from './held_timers.js';
import {
  Program, actionPosts, closePage, launchBrowser, loaded, nextMessage, openPage, quietSettings, respondJson,
  schoolDayKey, sleep, statusLoads, text, waitFor,
} from './harness.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const links = {
  loginUrl: 'https://login.school.test/home',
  checkinUrl: 'https://learn.school.test/shared-checkin',
  option1Url: 'https://learn.school.test/lab-a',
  option2Url: '',
  tool1Url: 'https://print.school.test/Login/Login',
  tool2Url: 'https://topup.school.test/Auth/Login',
  tool3Url: 'https://library.school.test',
};

describe('main buttons', () => {
  let program;
  let page;
  before(async () => {
    program = await Program.start({ settings: quietSettings({ ...links, option1Name: 'Lab A' }) });
    page = await openPage(browser, program);
    await loaded(page);
  });
  after(async () => {
    await closePage(page);
    await program?.stop();
  });

  // Every link in these settings differs, so the newest call tells which one opened.
  const opened = (url) => async () => {
    const calls = await waitFor(async () => {
      const seen = await program.calls('xdg-open');
      return seen.at(-1)?.[0] === url && seen;
    }, `xdg-open ${url}`).catch(() => program.calls('xdg-open'));
    assert.deepEqual(calls.at(-1), [url]);
  };
  const shows = (id, wanted) => async () => {
    await page.waitForFunction((i, w) => document.getElementById(i).textContent === w, { timeout: 3000 }, id, wanted)
      .catch(() => {});
    assert.equal(await text(page, id), wanted);
  };

  // In order: each row's check sees the state the rows before it left.
  const buttons = [
    { name: "I've checked in", id: 'checkedInBtn', action: 'checked-in', check: async () => {
      assert.equal((await program.readJson('state.json')).doneDate, schoolDayKey());
      await shows('todayText', 'Checked in — work reminders can continue')();
    } },
    { name: "I've checked out", id: 'checkedOutBtn', action: 'checked-out', check: async () => {
      assert.equal((await program.readJson('state.json')).checkoutDate, schoolDayKey());
      await shows('todayText', 'Done for this school day')();
    } },
    { name: 'Open school login', id: 'loginBtn', action: 'open-login', check: opened(links.loginUrl) },
    { name: 'Lab A', id: 'o1', action: 'open-option1', check: opened(links.option1Url) },
    // No link of its own: the shared check-in link stands in.
    { name: 'Check-in 2', id: 'o2', action: 'open-option2', check: opened(links.checkinUrl) },
    { name: 'Not now — 15 min', id: 'snoozeBtn', action: 'remind-15', check: async () => {} },
    { name: 'Print', id: 't1', action: 'open-tool1', check: opened(links.tool1Url) },
    { name: 'Top up', id: 't2', action: 'open-tool2', check: opened(links.tool2Url) },
    { name: 'Library', id: 't3', action: 'open-tool3', check: opened(links.tool3Url) },
    { name: 'Enable start at sign-in', id: 'autoBtn', action: 'autostart-on', check: async () => {
      assert.equal(existsSync(program.autostartPath), true);
      await shows('autoBtn', 'Disable start at sign-in')();
    } },
    { name: 'Disable start at sign-in', id: 'autoBtn', action: 'autostart-off', check: async () => {
      assert.equal(existsSync(program.autostartPath), false);
      await shows('autoBtn', 'Enable start at sign-in')();
    } },
    { name: 'Pause / resume reminders', id: 'pauseBtn', action: 'toggle-pause', check: shows('pauseTag', 'Reminders paused') },
    { name: 'Pause / resume reminders', id: 'pauseBtn', action: 'toggle-pause', check: shows('pauseTag', 'Reminders active') },
  ];

  for (const { name, id, action, check } of buttons) {
    test(`"${name}" posts ${action}, says Done. and loads the status again`, async () => {
      await page.evaluate(() => { document.getElementById('msg').textContent = ''; });
      const postsBefore = (await actionPosts(page)).length;
      const loadsBefore = statusLoads(page).length;
      assert.equal(await page.$eval('#' + id, (el) => el.firstChild.textContent), name);
      await page.click('#' + id);
      await page.waitForFunction(() => document.getElementById('msg').textContent === 'Done.');
      await waitFor(() => statusLoads(page).length > loadsBefore, 'the status load after the action');
      await page.waitForNetworkIdle({ idleTime: 200 });
      assert.deepEqual((await actionPosts(page)).slice(postsBefore), [{ action }]);
      assert.equal(statusLoads(page).length, loadsBefore + 1);
      await check();
    });
  }

  test('the page never asked anything outside the program and kept nothing in the browser', async () => {
    const own = new URL(program.url).origin;
    const foreign = page.requests.filter((r) => new URL(r.url).origin !== own && !r.url.startsWith('data:'));
    assert.deepEqual(foreign, []);
    const kept = await page.evaluate(async () => ({
      cookie: document.cookie, local: localStorage.length, session: sessionStorage.length,
      databases: (await indexedDB.databases()).length,
    }));
    assert.deepEqual(kept, { cookie: '', local: 0, session: 0, databases: 0 });
    assert.deepEqual(await page.browserContext().cookies(), []);
    // Every asset the page shows came from the program itself.
    const logos = await page.$$eval('img', (imgs) => imgs.map((img) => [img.src, img.naturalWidth > 0]));
    for (const [src, ok] of logos) {
      assert.equal(new URL(src).origin, own);
      assert.equal(ok, true, `${src} loaded`);
    }
  });
});

describe('timing of the status loads', () => {
  let program;
  // Option 2 has no link and no shared one to fall back on, so it fails.
  before(async () => { program = await Program.start({ settings: quietSettings({ ...links, checkinUrl: '' }) }); });
  after(async () => { await program?.stop(); });

  // The page's timers are held, so only the test moves them on.
  async function heldPage() {
    const page = await openPage(browser, program, { beforeStart: holdTimers });
    await loaded(page);
    return page;
  }

  test('an action loads the status once, 120 ms after it succeeded', async () => {
    const page = await heldPage();
    const loads = statusLoads(page).length;
    await page.click('#pauseBtn');
    await page.waitForFunction(() => document.getElementById('msg').textContent === 'Done.');
    await runTimers(page, 119);
    await sleep(300);
    assert.equal(statusLoads(page).length, loads, 'no load before 120 ms');
    await runTimers(page, 1);
    await waitFor(() => statusLoads(page).length === loads + 1, 'the load at 120 ms');
    await runTimers(page, 10 * 60_000);
    await sleep(300);
    assert.equal(statusLoads(page).length, loads + 1, 'and no further loads');
    await program.post({ action: 'toggle-pause' });
    await closePage(page);
  });

  test('a failed action loads nothing', async () => {
    const page = await heldPage();
    const loads = statusLoads(page).length;
    await page.click('#o2');
    await nextMessage(page);
    assert.equal(await text(page, 'msg'), 'this link is not configured yet or is not HTTPS');
    await runTimers(page, 5000);
    await sleep(300);
    assert.equal(statusLoads(page).length, loads);
    await closePage(page);
  });

  test('a save loads the status at once', async () => {
    const page = await heldPage();
    const loads = statusLoads(page).length;
    await page.click('#settingsBtn');
    await page.click('#saveBtn');
    await page.waitForFunction(() => document.getElementById('msg').textContent === 'Settings saved.');
    await waitFor(() => statusLoads(page).length === loads + 1, 'the load after the save');
    await closePage(page);
  });
});

describe('failing actions', () => {
  test('a link that is not configured shows the program\'s message', async () => {
    const program = await Program.start({ settings: quietSettings({ checkinUrl: '', option2Url: '   ' }) });
    try {
      const page = await openPage(browser, program);
      await loaded(page);
      await page.click('#o2');
      await nextMessage(page);
      assert.equal(await text(page, 'msg'), 'this link is not configured yet or is not HTTPS');
      assert.deepEqual(await program.calls('xdg-open'), []);
      await closePage(page);
    } finally {
      await program.stop();
    }
  });

  test('a browser that cannot be started shows the launcher\'s error', async () => {
    const program = await Program.start({ settings: quietSettings(links), tools: ['notify-send'] });
    try {
      const page = await openPage(browser, program);
      await loaded(page);
      await page.click('#t1');
      const shown = await nextMessage(page);
      // The same action asked again gives the program's reason.
      const reply = await program.post({ action: 'open-tool1' });
      assert.equal(reply.status, 400);
      assert.ok(reply.body.error, 'the program gives a reason');
      assert.equal(shown, reply.body.error);
      await closePage(page);
    } finally {
      await program.stop();
    }
  });

  // Replies the real program never gives, to see how the page copes.
  const replies = [
    { what: 'no error member', status: 400, json: { ok: false }, shown: 'Request failed' },
    { what: 'an empty error', status: 500, json: { error: '', ok: false }, shown: 'Request failed' },
    { what: 'an error on a 403', status: 403, json: { error: 'not here' }, shown: 'not here' },
  ];
  for (const { what, status, json, shown } of replies) {
    test(`a failed reply with ${what} shows "${shown}"`, async () => {
      const program = await Program.start();
      try {
        const page = await openPage(browser, program, {
          routes: { '/api/action': (request) => respondJson(request, status, json) },
        });
        await loaded(page);
        await page.click('#checkedInBtn');
        assert.equal(await nextMessage(page), shown);
        await closePage(page);
      } finally {
        await program.stop();
      }
    });
  }

  test('a reply that is not JSON shows the browser\'s own error text', async () => {
    const program = await Program.start();
    try {
      const page = await openPage(browser, program, {
        routes: {
          '/api/action': (request) => request.respond({ status: 403, contentType: 'text/plain', body: 'forbidden\n' }),
        },
      });
      await loaded(page);
      await page.click('#checkedInBtn');
      const shown = await nextMessage(page);
      const browserText = await page.evaluate(() => {
        try { JSON.parse('forbidden\n'); } catch (error) { return error.message; }
      });
      assert.equal(shown, browserText);
      await closePage(page);
    } finally {
      await program.stop();
    }
  });
});

test('"Exit Tallywren" says the program is closing, and it ends', async () => {
  const program = await Program.start();
  try {
    const page = await openPage(browser, program);
    await loaded(page);
    const loads = statusLoads(page).length;
    await page.click('#exitBtn');
    await page.waitForFunction(() => document.getElementById('msg').textContent === 'Tallywren is closing…');
    const { code, signal } = await Promise.race([
      program.exited,
      new Promise((_, reject) => setTimeout(() => reject(new Error('tallywren did not end')), 5000)),
    ]);
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
    assert.equal(existsSync(`${program.dataDir}/port`), false);
    await sleep(300);
    assert.equal(statusLoads(page).length, loads, 'no reload after exit');
    assert.deepEqual(await actionPosts(page), [{ action: 'exit' }]);
    assert.equal(await text(page, 'msg'), 'Tallywren is closing…');
    await closePage(page);
  } finally {
    await program.stop();
  }
});

describe('a tab left open after the program stopped', () => {
  const notRunning = 'Tallywren is not running. Start it again to use this page.';
  // Each row presses a button whose request then finds nobody listening.
  const presses = [
    { what: 'a main button', press: (page) => page.click('#pauseBtn'), line: 'msg' },
    { what: 'Save settings', press: async (page) => {
      await page.click('#settingsBtn');
      await page.click('#saveBtn');
    }, line: 'msg' },
    { what: 'the setup\'s button', settings: { onboardingComplete: false },
      press: (page) => page.click('#setupBtn'), line: 'setupMsg' },
  ];

  for (const { what, settings = quietSettings(), press, line } of presses) {
    test(`says the program is not running when ${what} is pressed`, async () => {
      const program = await Program.start({ settings });
      try {
        const page = await openPage(browser, program);
        await loaded(page);
        assert.equal((await program.post({ action: 'exit' })).status, 200);
        await program.exited;
        await press(page);
        assert.equal(await nextMessage(page, line), notRunning);
        await closePage(page);
      } finally {
        await program.stop();
      }
    });
  }
});
