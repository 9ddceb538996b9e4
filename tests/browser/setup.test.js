// The first-use setup overlay.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  Program, actionPosts, closePage, fill, isVisible, launchBrowser, loaded, nextMessage, openPage, respondJson,
  setChecked, sleep, value,
} from './harness.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const refusal = 'Choose a startup delay from 1 to 60 minutes.';

async function setupMessage(page) {
  return nextMessage(page, 'setupMsg');
}

test('a first start shows the setup, and finishing it saves the choices and hides it', async () => {
  // A plain first start opens the page itself: follow the address it opened.
  const program = await Program.start({ settings: null, args: [] });
  try {
    const [[address]] = await program.waitForCalls('xdg-open', 1);
    assert.equal(address, program.url);
    const page = await openPage(browser, program);
    await loaded(page);

    assert.equal(await isVisible(page, '#setup'), true);
    assert.equal(await page.evaluate(() => document.getElementById('setup').contains(document.activeElement)), true);
    assert.equal(await page.evaluate(() => document.getElementById('page').inert), true);
    const fields = await page.evaluate(() => ({
      school: document.getElementById('setupSchool').value,
      delay: document.getElementById('setupDelay').value,
      boxes: ['setupAuto', 'setupStartup', 'setupSmart', 'setupCheckout']
        .map((id) => document.getElementById(id).checked),
    }));
    assert.deepEqual(fields, { school: 'pow', delay: '2', boxes: [true, true, true, true] });

    for (const delay of ['0', '61', '', '-5', '60.5']) {
      await page.evaluate(() => { document.getElementById('setupMsg').textContent = ''; });
      await fill(page, '#setupDelay', delay);
      await page.click('#setupBtn');
      assert.equal(await setupMessage(page), refusal, `delay "${delay}"`);
    }
    await sleep(200);
    assert.deepEqual(await actionPosts(page), [], 'a refused delay sends nothing');

    await page.select('#setupSchool', 'cot');
    await fill(page, '#setupDelay', '60');
    await setChecked(page, '#setupSmart', false);
    await page.click('#setupBtn');
    await page.waitForFunction(() => document.getElementById('setup').hidden);

    const [post] = await actionPosts(page);
    const wanted = {
      action: 'complete-onboarding', schoolProvider: 'cot', smartReminderEnabled: false,
      startupReminderEnabled: true, checkoutReminderEnabled: true, startupDelayMinutes: 60,
      backgroundEnabled: true, autostart: true,
    };
    assert.deepEqual(Object.keys(post), Object.keys(wanted));
    assert.deepEqual(post, wanted);

    const stored = await program.readJson('settings.json');
    const { config } = await program.status();
    assert.deepEqual(
      [stored.onboardingComplete, stored.schoolProvider, stored.startupDelayMinutes, stored.smartReminderEnabled],
      [true, 'cot', 60, false]);
    assert.equal(stored.loginUrl, config.loginUrl);
    assert.equal(existsSync(program.autostartPath), true);
    // The status is loaded again once the overlay is gone.
    await page.waitForFunction(() => document.getElementById('autoBtn').textContent === 'Disable start at sign-in');
    assert.equal(await value(page, '#schoolProvider'), 'cot');

    await page.reload();
    await loaded(page);
    assert.equal(await isVisible(page, '#setup'), false);
    assert.equal(await page.evaluate(() => document.getElementById('page').inert), false);
    await closePage(page);
  } finally {
    await program.stop();
  }
});

test('the setup sends delays from 1 to 60 as they are, and a refusal keeps it open', async () => {
  const program = await Program.start({ settings: { onboardingComplete: false, startupDelayMinutes: 5 } });
  try {
    const page = await openPage(browser, program, {
      routes: { '/api/action': (request) => respondJson(request, 400, { error: 'not this time', ok: false }) },
    });
    await loaded(page);
    assert.equal(await value(page, '#setupDelay'), '5');
    await setChecked(page, '#setupAuto', false);
    await setChecked(page, '#setupCheckout', false);

    for (const [typed, sent] of [['1', 1], ['60', 60], ['1.5', 1.5], ['59.99', 59.99]]) {
      await page.evaluate(() => { document.getElementById('setupMsg').textContent = ''; });
      await fill(page, '#setupDelay', typed);
      await page.click('#setupBtn');
      assert.equal(await setupMessage(page), 'not this time');
      assert.deepEqual((await actionPosts(page)).at(-1), {
        action: 'complete-onboarding', schoolProvider: 'pow', smartReminderEnabled: true,
        startupReminderEnabled: true, checkoutReminderEnabled: false, startupDelayMinutes: sent,
        backgroundEnabled: true, autostart: false,
      }, `delay "${typed}"`);
      assert.equal(await isVisible(page, '#setup'), true);
    }
    await closePage(page);
  } finally {
    await program.stop();
  }
});

test('a setup whose sign-in step fails shows the error and stays, though the choices were stored', async () => {
  const program = await Program.start({ settings: null });
  try {
    // A file where the autostart folder belongs makes the sign-in entry fail.
    await writeFile(join(program.configHome, 'autostart'), 'not a folder');
    const page = await openPage(browser, program);
    await loaded(page);
    await page.click('#setupBtn');
    const shown = await setupMessage(page);
    assert.equal(await isVisible(page, '#setup'), true);
    assert.equal((await program.readJson('settings.json')).onboardingComplete, true);
    // The same step asked again gives the program's reason.
    const reply = await program.post({ action: 'complete-onboarding', autostart: true });
    assert.equal(reply.status, 400);
    assert.ok(reply.body.error);
    assert.equal(shown, reply.body.error);
    await closePage(page);
  } finally {
    await program.stop();
  }
});

describe('the setup in windows of every size', () => {
  let program;
  before(async () => { program = await Program.start({ settings: null }); });
  after(async () => { await program?.stop(); });

  // How the setup lies in the window: whether the document scrolls, whether
  // anything inside the overlay scrolls on its own, and where the button is.
  async function layout(page) {
    return page.evaluate(() => {
      const overlay = document.getElementById('setup');
      const scrollers = [overlay, ...overlay.querySelectorAll('*')].filter((el) =>
        ['auto', 'scroll'].includes(getComputedStyle(el).overflowY) && el.scrollHeight > el.clientHeight + 1);
      const button = () => document.getElementById('setupBtn').getBoundingClientRect();
      const atStart = button();
      window.scrollTo(0, document.documentElement.scrollHeight);
      const atEnd = button();
      return {
        pageScrolls: document.documentElement.scrollHeight > window.innerHeight,
        innerScrollers: scrollers.map((el) => el.id || el.className),
        // The document is as long as the setup: the page behind adds nothing.
        extraLength: document.documentElement.scrollHeight
          - Math.max(window.innerHeight, overlay.getBoundingClientRect().bottom + window.scrollY),
        buttonInViewAtStart: atStart.top >= 0 && atStart.bottom <= window.innerHeight,
        buttonInViewAtEnd: atEnd.top >= 0 && atEnd.bottom <= window.innerHeight,
      };
    });
  }

  // The laptop screens' windows, then the page area a maximised browser has
  // on them once the desktop's panel and the browser's own bars are taken,
  // then windows too small for the whole setup.
  const windows = [
    { width: 1366, height: 768, fits: true },
    { width: 1280, height: 800, fits: true },
    { width: 1366, height: 620, fits: true },
    { width: 1280, height: 650, fits: true },
    { width: 1024, height: 480, fits: false },
    { width: 375, height: 800, fits: false },
    { width: 640, height: 360, fits: false },
  ];
  for (const { width, height, fits } of windows) {
    test(`at ${width}×${height} ${fits ? 'the button shows without scrolling' : 'the page scrolls once to the button'}`,
      async () => {
        const page = await openPage(browser, program, { viewport: { width, height } });
        await loaded(page);
        const got = await layout(page);
        assert.deepEqual(got.innerScrollers, [], 'nothing scrolls inside the overlay');
        assert.ok(Math.abs(got.extraLength) < 1, `the document is ${got.extraLength} px longer than the setup`);
        assert.equal(got.pageScrolls, !fits);
        assert.equal(got.buttonInViewAtStart, fits);
        assert.equal(got.buttonInViewAtEnd, true);
        await closePage(page);
      });
  }
});
