// Keyboard use, what screen readers are told, the automated accessibility
// check, the narrow layouts and the screenshots kept for a human to look at.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  Program, artifactsDir, axeScript, browserName, closePage, fill, isChecked, launchBrowser, loaded, named, openPage,
  quietSettings, sleep, text,
} from './harness.js';

let browser;
before(async () => {
  browser = await launchBrowser();
  await mkdir(artifactsDir, { recursive: true });
});
after(async () => { await browser?.close(); });

const settings = quietSettings({ option1Name: 'Lab A', option2Name: 'Project B' });

// Every finding of the accessibility check, whatever its impact, as readable lines.
async function axeProblems(page) {
  await page.addScriptTag({ path: axeScript });
  const { violations } = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return violations.map((v) => `${v.impact} ${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// What screen readers are told about an element beside its name. Chromium
// shows its accessibility tree to the driver; Firefox shares none, so there
// the text that the element's aria-describedby points to stands in.
async function description(page, selector) {
  const element = await page.$(selector);
  if (browserName === 'chromium') {
    const node = await page.accessibility.snapshot({ root: element, interestingOnly: false });
    return node?.description ?? '';
  }
  return element.evaluate((el) => (el.getAttribute('aria-describedby') ?? '').split(' ')
    .map((id) => document.getElementById(id)?.textContent ?? '').join(' '));
}

// The id of the element that the browser's accessibility tree names `name`.
async function idNamed(page, name, role = null) {
  const element = await page.$(named(name, role));
  return element ? element.evaluate((el) => el.id) : null;
}

async function tabThrough(page, count) {
  const seen = [];
  for (let i = 0; i < count; i++) {
    await page.keyboard.press('Tab');
    seen.push(await page.evaluate(() => {
      const el = document.activeElement;
      return el.id || el.getAttribute('aria-label') || el.tagName.toLowerCase();
    }));
  }
  return seen;
}

describe('main view and settings panel', () => {
  let program;
  let page;
  before(async () => {
    program = await Program.start({ settings });
    page = await openPage(browser, program, { path: '/?mode=checkin' });
    await loaded(page);
  });
  after(async () => {
    await closePage(page);
    await program?.stop();
  });

  test('the accessibility check finds nothing on the main view', async () => {
    assert.deepEqual(await axeProblems(page), []);
  });

  test('every button tells screen readers its tooltip', async () => {
    const tips = {
      "I've checked in":
        'Stops check-in reminders for this school day. Commit, break and checkout reminders can still run.',
      "I've checked out": 'Marks this school day finished and stops school reminders until the next school day.',
      'Open school login': 'Opens your configured school login page in your normal browser.',
      'Not now — 15 min': 'Snoozes the next check-in reminder for 15 minutes. It does not mark you checked in.',
      Settings: 'Edit reminders, schedule, school links and Student tools.',
    };
    for (const [name, tip] of Object.entries(tips)) {
      const id = await idNamed(page, name, 'button');
      assert.ok(id, `a button named "${name}"`);
      assert.equal(await description(page, '#' + id), tip, name);
      // Mouse users see the same words as the badge's hover text.
      const badge = await page.$eval(`#${id} .tip`, (el) => [el.title, el.textContent]);
      assert.deepEqual(badge, [tip, 'i']);
    }
  });

  test('every button can be reached with Tab, in order, and shows where the focus is', async () => {
    await page.evaluate(() => document.activeElement?.blur());
    const seen = await tabThrough(page, 14);
    assert.deepEqual(seen, ['checkedInBtn', 'checkedOutBtn', 'loginBtn', 'o1', 'o2', 'snoozeBtn', 'settingsBtn',
      't1', 't2', 't3', 'autoBtn', 'pauseBtn', 'exitBtn', 'summary']);
    const ring = await page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return [style.outlineStyle, style.outlineWidth, style.outlineColor, style.outlineOffset];
    });
    assert.deepEqual(ring, ['solid', '2px', 'rgb(170, 140, 255)', '2px']);
  });

  test('the keyboard alone opens the settings, edits them and runs an action', async () => {
    await page.focus('#pauseBtn');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('msg').textContent === 'Done.');
    await page.waitForFunction(() => document.getElementById('pauseTag').textContent === 'Reminders paused');
    await page.focus('#pauseBtn');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => document.getElementById('pauseTag').textContent === 'Reminders active');

    await page.focus('#settingsBtn');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('settingsBox').open);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'SUMMARY');
    // The panel scrolls up into view.
    await page.waitForFunction(() => Math.abs(document.getElementById('settingsBox').getBoundingClientRect().top) < 2);

    // Every field, box and button of the panel comes up in turn.
    const panel = await page.evaluate(() => [...document.querySelectorAll(
      '#settingsBox input, #settingsBox select, #settingsBox button')].length);
    const seen = await tabThrough(page, panel);
    assert.equal(seen.at(-1), 'saveBtn');
    assert.equal(new Set(seen).size, panel);
    assert.ok(seen.includes('Sunday end') && seen.includes('scheduleEnabled') && seen.includes('cotDefaultsBtn'));
    const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineColor);
    assert.equal(ring, 'rgb(170, 140, 255)');

    await page.focus('#scheduleEnabled');
    const was = await isChecked(page, '#scheduleEnabled');
    await page.keyboard.press(' ');
    assert.equal(await isChecked(page, '#scheduleEnabled'), !was);
    await page.focus('#cotDefaultsBtn');
    await page.keyboard.press('Enter');
    assert.equal(await text(page, 'msg'), 'CoT defaults loaded. Press Save settings.');
  });

  test('every field carries its label as its name', async () => {
    await page.evaluate(() => { document.getElementById('settingsBox').open = true; });
    const unlabelled = await page.evaluate(() => [...document.querySelectorAll('#settingsBox input, #settingsBox select')]
      .filter((el) => !(el.labels?.[0]?.textContent.trim() || el.getAttribute('aria-label')))
      .map((el) => el.id || el.outerHTML));
    assert.deepEqual(unlabelled, []);
    // What the browser itself announces, for a field of each kind.
    for (const [id, label, role] of [['startupDelayMinutes', 'Startup reminder delay (minutes)', 'spinbutton'],
      ['typicalFinishTime', 'Typical finish time', 'textbox'], ['option1Url', 'Project / Check-in 1 URL', 'textbox'],
      ['tool3Name', 'Tool 3 name', 'textbox'], ['schoolProvider', 'School', 'combobox'],
      ['scheduleEnabled', 'Limit automatic work reminders to selected weekdays and hours', 'checkbox'],
      ['day2', 'Wednesday', 'checkbox']]) {
      assert.equal(await idNamed(page, label, role), id, label);
    }
    const wednesdayEnd = await page.$(named('Wednesday end', 'textbox'));
    assert.equal(await wednesdayEnd?.evaluate((el) => el.getAttribute('data-end')), 'Wednesday');
  });

  test('the accessibility check finds nothing with the settings open', async () => {
    await page.reload();
    await loaded(page);
    await page.click('#settingsBtn');
    await page.waitForFunction(() => document.getElementById('settingsBox').open);
    assert.deepEqual(await axeProblems(page), []);
  });
});

describe('setup overlay', () => {
  let program;
  let page;
  before(async () => {
    program = await Program.start({ settings: null });
    page = await openPage(browser, program);
    await loaded(page);
  });
  after(async () => {
    await closePage(page);
    await program?.stop();
  });

  test('the accessibility check finds nothing on the setup', async () => {
    assert.deepEqual(await axeProblems(page), []);
  });

  test('the keyboard stays in the setup and can finish it', async () => {
    // Past the last control the focus goes to the browser's own bar (the
    // page reports its body), then comes back to the setup, never to the page.
    const seen = await tabThrough(page, 16);
    const behind = await page.evaluate((ids) => ids.filter((id) => document.getElementById('page')
      .contains(document.getElementById(id))), seen);
    assert.deepEqual(behind, [], `reached the page behind: ${seen}`);
    assert.deepEqual(seen.filter((id) => id !== 'body').slice(0, 7), ['setupSchool', 'setupDelay', 'setupAuto',
      'setupStartup', 'setupSmart', 'setupCheckout', 'setupBtn']);
    assert.equal(await idNamed(page,
      'Start Tallywren automatically Launch quietly when you sign in to Linux.', 'checkbox'), 'setupAuto');
    assert.equal(await idNamed(page, 'Welcome to Tallywren', 'dialog'), 'setup');

    await page.focus('#setupAuto');
    await page.keyboard.press(' ');
    assert.equal(await isChecked(page, '#setupAuto'), false);
    await page.focus('#setupBtn');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('setup').hidden);
  });
});

describe('layouts', () => {
  let program;
  before(async () => { program = await Program.start({ settings }); });
  after(async () => { await program?.stop(); });

  // Column tracks of the grids that change with the window's width.
  async function tracks(page) {
    return page.evaluate(() => {
      const columns = (selector) => getComputedStyle(document.querySelector(selector)).gridTemplateColumns
        .split(' ').length;
      const logo = document.querySelector('.logos img').getBoundingClientRect();
      const firstDay = document.querySelector('#week label').getBoundingClientRect();
      const firstStart = document.querySelector('#week [data-start]').getBoundingClientRect();
      return {
        buttons: columns('.row.two'), tools: columns('.row.three'), form: columns('#settingsBox .grid'),
        week: getComputedStyle(document.getElementById('week')).gridTemplateColumns,
        dayAboveTimes: firstStart.top >= firstDay.bottom,
        logo: [Math.round(logo.width), Math.round(logo.height)],
        overflow: document.documentElement.scrollWidth > window.innerWidth,
        side: Math.round(document.getElementById('page').getBoundingClientRect().left),
      };
    });
  }

  const widths = [
    { width: 1280, buttons: 2, tools: 3, form: 2, times: '90px 90px', dayAboveTimes: false, maxLogo: [220, 27] },
    { width: 600, buttons: 1, tools: 1, form: 1, times: '72px 72px', dayAboveTimes: false, maxLogo: [145, 22], side: 9 },
    { width: 375, buttons: 1, tools: 1, form: 1, times: null, dayAboveTimes: true, maxLogo: [125, 22], side: 9 },
  ];
  for (const w of widths) {
    test(`at ${w.width} px wide`, async () => {
      const page = await openPage(browser, program, { viewport: { width: w.width, height: 800 } });
      await loaded(page);
      await page.click('#settingsBtn');
      const got = await tracks(page);
      assert.deepEqual([got.buttons, got.tools, got.form], [w.buttons, w.tools, w.form]);
      if (w.times) assert.ok(got.week.endsWith(w.times), got.week);
      else assert.equal(got.week.split(' ').length, 2, got.week);
      assert.equal(got.dayAboveTimes, w.dayAboveTimes);
      assert.ok(got.logo[0] <= w.maxLogo[0] && got.logo[1] <= w.maxLogo[1], `logo ${got.logo}`);
      assert.equal(got.overflow, false, 'nothing sticks out sideways');
      if (w.side) assert.equal(got.side, w.side);
      await closePage(page);
    });
  }
});

describe('screenshots', () => {
  let program;
  let fresh;
  before(async () => {
    program = await Program.start({ settings });
    fresh = await Program.start({ settings: null });
  });
  after(async () => {
    await program?.stop();
    await fresh?.stop();
  });

  for (const [width, height] of [[1366, 768], [375, 800]]) {
    test(`settings open at ${width}×${height}`, async () => {
      const page = await openPage(browser, program, { path: '/?mode=commit', viewport: { width, height } });
      await loaded(page);
      await page.click('#settingsBtn');
      await page.waitForFunction(() => document.getElementById('settingsBox').open);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(artifactsDir, `settings-${width}x${height}.png`), fullPage: true });
      // Back to the first button with the keyboard, so that it shows its focus.
      await page.focus('#checkedInBtn');
      await page.keyboard.press('Tab');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'checkedInBtn');
      await page.screenshot({ path: join(artifactsDir, `focus-${width}x${height}.png`) });
      await closePage(page);
    });

    test(`setup at ${width}×${height}`, async () => {
      const page = await openPage(browser, fresh, { viewport: { width, height } });
      await loaded(page);
      await page.screenshot({ path: join(artifactsDir, `setup-${width}x${height}.png`) });
      await closePage(page);
    });

    test(`a refused save's answer at ${width}×${height}`, async () => {
      const page = await openPage(browser, program, { viewport: { width, height } });
      await loaded(page);
      await page.click('#settingsBtn');
      await fill(page, '#reminderMinutes', '0');
      await page.$eval('#saveBtn', (el) => el.scrollIntoView({ block: 'end' }));
      await page.focus('#saveBtn');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => {
        const box = document.getElementById('msg').getBoundingClientRect();
        return document.getElementById('msg').textContent && box.top > -1 && box.bottom < window.innerHeight + 1;
      });
      await sleep(800);
      await page.screenshot({ path: join(artifactsDir, `refused-save-${width}x${height}.png`) });
      await closePage(page);
    });
  }
});
