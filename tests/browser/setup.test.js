// The first-use setup overlay.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { Program, actionPosts, launchBrowser, loaded, openPage, text } from './harness.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const refusal = 'Choose a startup delay from 1 to 60 minutes.';

async function setupMessage(page) {
  await page.waitForFunction(() => document.getElementById('setupMsg').textContent !== '');
  return text(page, 'setupMsg');
}

test('a first start shows the setup, and finishing it saves the choices and hides it', async () => {
  // A plain first start opens the page itself: follow the address it opened.
  const program = await Program.start({ settings: null, args: [] });
  try {
    const [[address]] = await program.waitForCalls('xdg-open', 1);
    assert.equal(address, program.url);
    const page = await openPage(browser, program);
    await loaded(page);

    assert.equal(await page.locator('#setup').isVisible(), true);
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
      await page.fill('#setupDelay', delay);
      await page.getByRole('button', { name: 'Save and start Tallywren' }).click();
      assert.equal(await setupMessage(page), refusal, `delay "${delay}"`);
    }
    await page.waitForTimeout(200);
    assert.deepEqual(actionPosts(page), [], 'a refused delay sends nothing');

    await page.locator('#setup').getByLabel('School', { exact: true }).selectOption('cot');
    await page.fill('#setupDelay', '60');
    await page.getByRole('checkbox', { name: /Smart VS Code reminder/ }).uncheck();
    await page.getByRole('button', { name: 'Save and start Tallywren' }).click();
    await page.waitForFunction(() => document.getElementById('setup').hidden);

    const [post] = actionPosts(page);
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
    assert.equal(await page.inputValue('#schoolProvider'), 'cot');

    await page.reload();
    await loaded(page);
    assert.equal(await page.locator('#setup').isHidden(), true);
    assert.equal(await page.evaluate(() => document.getElementById('page').inert), false);
    await page.context().close();
  } finally {
    await program.stop();
  }
});

test('the setup sends delays from 1 to 60 as they are, and a refusal keeps it open', async () => {
  const program = await Program.start({ settings: { onboardingComplete: false, startupDelayMinutes: 5 } });
  try {
    const context = await browser.newContext();
    await context.route('**/api/action', (route) =>
      route.fulfill({ status: 400, json: { error: 'not this time', ok: false } }));
    const page = await context.newPage();
    page.requests = [];
    page.on('request', (r) => page.requests.push({ method: r.method(), url: r.url(), body: r.postData() }));
    await page.goto(program.url);
    await loaded(page);
    assert.equal(await page.inputValue('#setupDelay'), '5');
    await page.uncheck('#setupAuto');
    await page.uncheck('#setupCheckout');

    for (const [typed, sent] of [['1', 1], ['60', 60], ['1.5', 1.5], ['59.99', 59.99]]) {
      await page.evaluate(() => { document.getElementById('setupMsg').textContent = ''; });
      await page.fill('#setupDelay', typed);
      await page.click('#setupBtn');
      assert.equal(await setupMessage(page), 'not this time');
      assert.deepEqual(actionPosts(page).at(-1), {
        action: 'complete-onboarding', schoolProvider: 'pow', smartReminderEnabled: true,
        startupReminderEnabled: true, checkoutReminderEnabled: false, startupDelayMinutes: sent,
        backgroundEnabled: true, autostart: false,
      }, `delay "${typed}"`);
      assert.equal(await page.locator('#setup').isVisible(), true);
    }
    await context.close();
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
    const [reply] = await Promise.all([
      page.waitForResponse((r) => r.url().endsWith('/api/action')),
      page.click('#setupBtn'),
    ]);
    const { error } = await reply.json();
    assert.equal(reply.status(), 400);
    assert.ok(error);
    assert.equal(await setupMessage(page), error);
    assert.equal(await page.locator('#setup').isVisible(), true);
    assert.equal((await program.readJson('settings.json')).onboardingComplete, true);
    await page.context().close();
  } finally {
    await program.stop();
  }
});
