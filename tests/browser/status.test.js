// What the page shows from the status: the day line, the chips, the button
// labels and the reminder banner.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { holdTimers, pendingTimers, runTimers } from './held_timers.js';
import {
  Program, actionPosts, closePage, fill, hide, isVisible, launchBrowser, loaded, openPage, quietSettings,
  respondJson, show, sleep, statusLoads, text, value, waitFor, weekdays,
} from './harness.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function chip(page, id) {
  return page.$eval('#' + id, (el) => ({ text: el.textContent, done: el.classList.contains('ok') }));
}

describe('status line and chips', () => {
  let program;
  before(async () => { program = await Program.start(); });
  after(async () => { await program?.stop(); });

  // Each step's action moves the day on from the one before.
  const days = [
    { action: null, today: 'Not checked in yet',
      checkTag: { text: 'Not checked in', done: false }, outTag: { text: 'Checkout pending', done: false } },
    { action: 'checked-out', today: 'Done for this school day',
      checkTag: { text: 'Not checked in', done: false }, outTag: { text: 'Checked out', done: true } },
    { action: 'checked-in', today: 'Checked in — work reminders can continue',
      checkTag: { text: 'Checked in', done: true }, outTag: { text: 'Checkout pending', done: false } },
    { action: 'checked-out', today: 'Done for this school day',
      checkTag: { text: 'Checked in', done: true }, outTag: { text: 'Checked out', done: true } },
  ];

  test('follow the day record through its three states', async () => {
    const page = await openPage(browser, program);
    for (const day of days) {
      if (day.action) {
        assert.equal((await program.post({ action: day.action })).status, 200);
        await page.reload();
      }
      await loaded(page);
      const what = `after ${day.action ?? 'start'}`;
      assert.equal(await text(page, 'todayText'), day.today, what);
      assert.deepEqual(await chip(page, 'checkTag'), day.checkTag, what);
      assert.deepEqual(await chip(page, 'outTag'), day.outTag, what);
      assert.deepEqual(await chip(page, 'pauseTag'), { text: 'Reminders active', done: false }, what);
    }
    await closePage(page);
  });

  test('the pause chip never takes the done state', async () => {
    await program.post({ action: 'toggle-pause' });
    const page = await openPage(browser, program);
    await loaded(page);
    assert.deepEqual(await chip(page, 'pauseTag'), { text: 'Reminders paused', done: false });
    await program.post({ action: 'toggle-pause' });
    await closePage(page);
  });
});

test('the start-at-sign-in button follows the sign-in entry', async () => {
  for (const autostart of [true, false]) {
    const program = await Program.start({ autostart });
    try {
      const page = await openPage(browser, program);
      await loaded(page);
      assert.equal(await text(page, 'autoBtn'), autostart ? 'Disable start at sign-in' : 'Enable start at sign-in');
      await closePage(page);
    } finally {
      await program.stop();
    }
  }
});

test('before the status arrives the page shows its first labels and sends nothing', async () => {
  const program = await Program.start({ settings: quietSettings({ option1Name: 'Lab A', tool1Name: 'Scan' }) });
  try {
    // The status load fails outright; the page keeps what it showed and says nothing.
    const page = await openPage(browser, program, {
      routes: { '/api/state': (request) => request.abort('connectionrefused') },
    });
    await page.waitForNetworkIdle({ idleTime: 300 });
    const shown = await page.evaluate(() => Object.fromEntries(
      ['todayText', 'checkTag', 'outTag', 'pauseTag', 'o1', 'o2', 't1', 't2', 't3', 'autoBtn', 'msg']
        .map((id) => [id, document.getElementById(id).textContent])));
    assert.deepEqual(shown, {
      todayText: 'Loading…', checkTag: 'Check-in', outTag: 'Checkout', pauseTag: 'Reminders',
      o1: 'Check-in 1', o2: 'Check-in 2', t1: 'Print', t2: 'Top up', t3: 'Library',
      autoBtn: 'Start at sign-in', msg: '',
    });
    assert.equal(await page.$eval('#settingsBox', (el) => el.open), false);
    assert.equal(await isVisible(page, '#setup'), false);

    await page.click('#autoBtn');
    await sleep(300);
    assert.deepEqual(page.requests.filter((r) => r.method === 'POST'), []);
    assert.equal(await text(page, 'msg'), '');
    await closePage(page);
  } finally {
    await program.stop();
  }
});

describe('button labels', () => {
  const names = { option1Name: '', option2Name: '', tool1Name: '', tool2Name: '', tool3Name: '' };
  const fallbacks = { o1: 'Check-in 1', o2: 'Check-in 2', t1: 'Print', t2: 'Top up', t3: 'Library' };
  const labels = async (page) => page.evaluate(
    (ids) => Object.fromEntries(ids.map((id) => [id, document.getElementById(id).textContent])),
    Object.keys(fallbacks));

  test('show the stored names', async () => {
    const program = await Program.start({ settings: quietSettings({
      option1Name: 'Lab A', option2Name: 'Studio', tool1Name: 'Printing', tool2Name: 'Credit', tool3Name: 'Books',
    }) });
    try {
      const page = await openPage(browser, program);
      await loaded(page);
      assert.deepEqual(await labels(page), { o1: 'Lab A', o2: 'Studio', t1: 'Printing', t2: 'Credit', t3: 'Books' });
      await closePage(page);
    } finally {
      await program.stop();
    }
  });

  test('fall back when a name is empty', async () => {
    // The program itself never reports an empty tool name (it repairs them at
    // load), so the served status is emptied on its way to the page.
    const program = await Program.start({ settings: quietSettings({ option1Name: '', option2Name: '' }) });
    try {
      const page = await openPage(browser, program, {
        routes: {
          '/api/state': async (request) => {
            const status = await program.status();
            Object.assign(status.config, names);
            await respondJson(request, 200, status);
          },
        },
      });
      await loaded(page);
      assert.deepEqual(await labels(page), fallbacks);
      assert.equal(await value(page, '#tool1Name'), '');
      await closePage(page);
    } finally {
      await program.stop();
    }
  });
});

test('names, links and day names holding markup show as plain text', async () => {
  const markup = '<img src=x onerror="window.injected=1"><b>Lab</b> & <script>window.injected=2</script>';
  const days = weekdays.map((day, i) => ({ day: i === 0 ? `<i>${day}</i>` : day, enabled: i === 0,
    start: i === 0 ? '<b>9</b>' : '09:00', end: '17:00' }));
  const program = await Program.start({ settings: quietSettings({
    option1Name: markup, option2Name: '"quoted" \'name\'', tool1Name: markup,
    option1Url: 'https://example.test/?a=<b>&c=d', weeklySchedule: days,
  }) });
  try {
    const page = await openPage(browser, program);
    await loaded(page);
    for (const id of ['o1', 't1']) {
      assert.equal(await text(page, id), markup, id);
      assert.equal((await page.$$(`#${id} *`)).length, 0, `${id} holds no elements`);
    }
    assert.equal(await text(page, 'o2'), '"quoted" \'name\'');
    assert.equal(await value(page, '#option1Name'), markup);
    assert.equal(await value(page, '#option1Url'), 'https://example.test/?a=<b>&c=d');
    assert.equal(await page.$eval('#week label', (el) => el.textContent), ' <i>Monday</i>');
    assert.equal((await page.$$('#week i, #week b, img[src="x"], #week script')).length, 0);
    assert.equal(await value(page, '[data-start="<i>Monday</i>"]'), '<b>9</b>');
    assert.equal(await page.evaluate(() => window.injected), undefined);
    await closePage(page);
  } finally {
    await program.stop();
  }
});

describe('reminder banner', () => {
  let program;
  before(async () => { program = await Program.start(); });
  after(async () => { await program?.stop(); });

  const shown = [
    { mode: 'startup', title: "Don't forget to check in",
      line: 'Tallywren started with your computer and is ready when you need it.', edge: '--pow' },
    { mode: 'checkin', title: 'School check-in',
      line: 'Open your configured school page and complete the real check-in there.', edge: '--pow' },
    { mode: 'commit', title: 'Save your work',
      line: 'Commit or push your work. Take a short break too if you need one.', edge: '--ok' },
    { mode: 'checkout', title: 'Finished for today?',
      line: 'Check out when you are done for this school day.', edge: '--cot' },
  ];

  for (const { mode, title, line, edge } of shown) {
    test(`mode ${mode} shows its banner`, async () => {
      const page = await openPage(browser, program, { path: `/?mode=${mode}` });
      await loaded(page);
      assert.equal(await isVisible(page, '#modeBox'), true);
      assert.equal(await text(page, 'modeTitle'), title);
      assert.equal(await text(page, 'modeText'), line);
      assert.equal(await page.$eval('#modeBox', (el, m) => el.classList.contains(m), mode), true);
      const colours = await page.$eval('#modeBox', (el, variable) => {
        const probe = document.createElement('div');
        probe.style.color = `var(${variable})`;
        document.body.append(probe);
        const wanted = getComputedStyle(probe).color;
        probe.remove();
        const style = getComputedStyle(el);
        return { edge: style.borderLeftColor, width: style.borderLeftWidth, wanted };
      }, edge);
      assert.equal(colours.edge, colours.wanted);
      assert.equal(colours.width, '3px');
      await closePage(page);
    });
  }

  test('later status loads leave the banner alone', async () => {
    const page = await openPage(browser, program, { path: '/?mode=commit' });
    await loaded(page);
    await page.click('#pauseBtn');
    await page.waitForFunction(() => document.getElementById('pauseTag').textContent === 'Reminders paused');
    assert.equal(await text(page, 'modeTitle'), 'Save your work');
    assert.equal(await isVisible(page, '#modeBox'), true);
    await program.post({ action: 'toggle-pause' });
    await closePage(page);
  });

  for (const path of ['/', '/?mode=', '/?mode=Commit', '/?mode=CHECKIN', '/?mode=later', '/?mode=%20startup',
    '/?other=checkin']) {
    test(`no banner at ${path}`, async () => {
      const page = await openPage(browser, program, { path });
      await loaded(page);
      assert.equal(await isVisible(page, '#modeBox'), false);
      assert.equal(await text(page, 'modeTitle'), '');
      await closePage(page);
    });
  }
});

test('one status load at page start and no polling after it', async () => {
  const program = await Program.start();
  try {
    const page = await openPage(browser, program, { beforeStart: holdTimers });
    await loaded(page);
    assert.equal(await pendingTimers(page), 0, 'nothing waits to run');
    await runTimers(page, 10 * 60 * 1000);
    await sleep(200);
    assert.equal(statusLoads(page).length, 1);
    assert.deepEqual(await actionPosts(page), []);
    await closePage(page);
  } finally {
    await program.stop();
  }
});

describe('a tab that comes back into view', () => {
  // What happens elsewhere while the tab is hidden, and what the tab shows
  // once it is in view again.
  const returns = [
    { what: 'a check-in', meanwhile: { action: 'checked-in' },
      shows: async (page) => {
        assert.equal(await text(page, 'todayText'), 'Checked in — work reminders can continue');
        assert.equal(await text(page, 'checkTag'), 'Checked in');
      } },
    { what: 'settings changed', meanwhile: { action: 'apply-school-defaults', schoolProvider: 'cot' },
      shows: async (page, program) => {
        const { config } = await program.status();
        assert.equal(await value(page, '#schoolProvider'), 'cot');
        assert.equal(await value(page, '#loginUrl'), config.loginUrl);
      } },
    { what: 'the setup finished', settings: { onboardingComplete: false },
      meanwhile: { action: 'complete-onboarding', schoolProvider: 'pow', startupDelayMinutes: 3 },
      shows: async (page) => {
        assert.equal(await isVisible(page, '#setup'), false);
        assert.equal(await page.$eval('#page', (el) => el.inert), false);
      } },
  ];

  for (const { what, settings = quietSettings(), meanwhile, shows } of returns) {
    test(`after ${what} elsewhere, loads the status once, quietly, and nothing while hidden`, async () => {
      const program = await Program.start({ settings });
      try {
        const page = await openPage(browser, program, { path: '/?mode=checkin', beforeStart: holdTimers });
        await loaded(page);
        const other = await hide(page);
        const loads = statusLoads(page).length;
        assert.equal((await program.post(meanwhile)).status, 200);
        await runTimers(page, 10 * 60_000);
        await sleep(300);
        assert.equal(statusLoads(page).length, loads, 'a hidden tab asks nothing');

        await show(page);
        await waitFor(() => statusLoads(page).length > loads, 'the load on return');
        await page.waitForNetworkIdle({ idleTime: 200 });
        await shows(page, program);
        assert.equal(statusLoads(page).length, loads + 1);
        assert.equal(await text(page, 'msg'), '', 'the load says nothing');
        assert.equal(await text(page, 'modeTitle'), 'School check-in', 'the banner stays');
        assert.equal(await pendingTimers(page), 0, 'and leaves nothing to run later');
        await other.close();
        await closePage(page);
      } finally {
        await program.stop();
      }
    });
  }

  test('keeps what the student was typing in the settings', async () => {
    const program = await Program.start({ settings: quietSettings({ option1Name: 'Lab A' }) });
    try {
      const page = await openPage(browser, program);
      await loaded(page);
      await page.click('#settingsBtn');
      await fill(page, '#option1Name', 'Lab B');
      await page.click('#week [data-day="Friday"]');
      await hide(page);
      await program.post({ action: 'checked-in' });
      await show(page);
      await page.waitForFunction(() => document.getElementById('checkTag').textContent === 'Checked in');
      assert.equal(await value(page, '#option1Name'), 'Lab B');
      assert.equal(await page.$eval('[data-day="Friday"]', (el) => el.checked), true);
      assert.equal(await text(page, 'o1'), 'Lab A', 'the button shows the stored name');
      await closePage(page);
    } finally {
      await program.stop();
    }
  });

  test('says nothing when the program has gone', async () => {
    const program = await Program.start();
    try {
      const page = await openPage(browser, program);
      await loaded(page);
      await hide(page);
      await program.post({ action: 'exit' });
      await program.exited;
      const loads = statusLoads(page).length;
      await show(page);
      await waitFor(() => statusLoads(page).length > loads, 'the load on return');
      await sleep(300);
      assert.equal(await text(page, 'todayText'), 'Not checked in yet');
      assert.equal(await text(page, 'msg'), '');
      await closePage(page);
    } finally {
      await program.stop();
    }
  });
});
