// The settings panel: saving and reading back, refused saves, the school
// presets and the refill after an action.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  Program, actionPosts, closePage, fill, isChecked, launchBrowser, loaded, nextMessage, openPage, quietSettings,
  setChecked, sleep, text, value, waitFor, weekdays,
} from './harness.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const textFields = ['loginUrl', 'checkinUrl', 'option1Name', 'option1Url', 'option2Name', 'option2Url',
  'tool1Name', 'tool1Url', 'tool2Name', 'tool2Url', 'tool3Name', 'tool3Url'];
const formFields = [...textFields, 'cooldownMinutes', 'reminderMinutes', 'startupDelayMinutes', 'typicalFinishTime'];
const toggles = ['smartReminderEnabled', 'startupReminderEnabled', 'checkoutReminderEnabled', 'scheduleEnabled'];

async function openSettings(page) {
  await page.click('#settingsBtn');
  await page.waitForFunction(() => document.getElementById('settingsBox').open);
}

// What the form holds, in the shape of the stored settings.
async function form(page) {
  return page.evaluate(([fields, boxes]) => {
    const out = {};
    for (const id of fields) out[id] = document.getElementById(id).value;
    out.schoolProvider = document.getElementById('schoolProvider').value;
    for (const id of boxes) out[id] = document.getElementById(id).checked;
    out.weeklySchedule = [...document.querySelectorAll('#week [data-day]')].map((box) => ({
      day: box.getAttribute('data-day'),
      enabled: box.checked,
      start: document.querySelector(`#week [data-start="${CSS.escape(box.getAttribute('data-day'))}"]`).value,
      end: document.querySelector(`#week [data-end="${CSS.escape(box.getAttribute('data-day'))}"]`).value,
    }));
    return out;
  }, [formFields, toggles]);
}

const dayBox = (day) => `#week [data-day="${day}"]`;

async function setTimes(page, day, start, end) {
  await fill(page, `#week [data-start="${day}"]`, start);
  await fill(page, `#week [data-end="${day}"]`, end);
}

async function saveAndWait(page) {
  await page.evaluate(() => { document.getElementById('msg').textContent = ''; });
  await page.click('#saveBtn');
  return nextMessage(page);
}

test('settings go out as typed, come back after a reload and reach settings.json', async () => {
  // Quiet starts switched off: any save turns them back on.
  const program = await Program.start({ settings: quietSettings({ backgroundEnabled: false }) });
  try {
    const page = await openPage(browser, program);
    await loaded(page);
    await openSettings(page);

    const typed = {
      loginUrl: '  https://portal.school.test/  ', checkinUrl: 'https://learn.school.test/checkin',
      option1Name: '  Lab A ', option1Url: 'https://learn.school.test/lab-a', option2Name: 'Studio',
      option2Url: '', tool1Name: 'Printing', tool1Url: 'https://print.school.test/Login/Login',
      tool2Name: 'Credit', tool2Url: 'HTTPS://topup.school.test/Auth/Login', tool3Name: 'Books',
      tool3Url: 'https://library.school.test', cooldownMinutes: '90', reminderMinutes: '30',
      startupDelayMinutes: '7', typicalFinishTime: ' 16:30 ',
    };
    for (const [id, text] of Object.entries(typed)) await fill(page, '#' + id, text);
    await page.select('#schoolProvider', 'cot');
    await setChecked(page, '#smartReminderEnabled', true);
    await setChecked(page, '#scheduleEnabled', true);
    await setChecked(page, dayBox('Monday'), true);
    await setChecked(page, dayBox('Wednesday'), true);
    // Times go out untrimmed and unchecked.
    await setTimes(page, 'Monday', ' 08:30', '15:00 ');
    await setTimes(page, 'Wednesday', '10:00', '18:00');
    await setTimes(page, 'Sunday', '25:00', '9am');

    assert.equal(await saveAndWait(page), 'Settings saved.');

    const schedule = weekdays.map((day) => ({ day, enabled: false, start: '09:00', end: '17:00' }));
    schedule[0] = { day: 'Monday', enabled: true, start: ' 08:30', end: '15:00 ' };
    schedule[2] = { day: 'Wednesday', enabled: true, start: '10:00', end: '18:00' };
    schedule[6] = { day: 'Sunday', enabled: false, start: '25:00', end: '9am' };
    const sent = {
      loginUrl: 'https://portal.school.test/', checkinUrl: 'https://learn.school.test/checkin',
      option1Name: 'Lab A', option1Url: 'https://learn.school.test/lab-a', option2Name: 'Studio', option2Url: '',
      tool1Name: 'Printing', tool1Url: 'https://print.school.test/Login/Login', tool2Name: 'Credit',
      tool2Url: 'HTTPS://topup.school.test/Auth/Login', tool3Name: 'Books', tool3Url: 'https://library.school.test',
      schoolProvider: 'cot', cooldownMinutes: 90, reminderMinutes: 30, startupDelayMinutes: 7,
      typicalFinishTime: '16:30', backgroundEnabled: true, smartReminderEnabled: true,
      startupReminderEnabled: false, checkoutReminderEnabled: false, onboardingComplete: true,
      scheduleEnabled: true, weeklySchedule: schedule,
    };
    const [post] = await actionPosts(page);
    assert.equal(post.action, 'save-settings');
    // The members go out in this order, the schedule last.
    assert.deepEqual(Object.keys(post.config), Object.keys(sent));
    assert.deepEqual(post.config, sent);

    const stored = await program.readJson('settings.json');
    assert.deepEqual({ ...stored }, { ...stored, ...sent });

    await page.reload();
    await loaded(page);
    const shown = await form(page);
    const expected = { ...sent };
    for (const key of ['cooldownMinutes', 'reminderMinutes', 'startupDelayMinutes']) expected[key] = String(sent[key]);
    for (const key of ['backgroundEnabled', 'onboardingComplete', ]) delete expected[key];
    assert.deepEqual(shown, expected);
    assert.deepEqual(await page.evaluate(() => ['o1', 'o2', 't1', 't2', 't3']
      .map((id) => document.getElementById(id).textContent)), ['Lab A', 'Studio', 'Printing', 'Credit', 'Books']);
    await closePage(page);
  } finally {
    await program.stop();
  }
});

describe('a refused save', () => {
  let program;
  let page;
  before(async () => {
    program = await Program.start();
    page = await openPage(browser, program);
  });
  after(async () => {
    await closePage(page);
    await program?.stop();
  });

  const cases = [
    { id: 'cooldownMinutes', value: '', sent: 0, message: 'reminder intervals must be 1-1440 minutes' },
    { id: 'reminderMinutes', value: '1441', sent: 1441, message: 'reminder intervals must be 1-1440 minutes' },
    { id: 'startupDelayMinutes', value: '', sent: 0, message: 'startup delay must be 1-60 minutes' },
    { id: 'startupDelayMinutes', value: '61', sent: 61, message: 'startup delay must be 1-60 minutes' },
    { id: 'typicalFinishTime', value: '24:00', sent: '24:00', message: 'typical finish time must be HH:MM' },
    { id: 'loginUrl', value: 'http://portal.school.test', sent: 'http://portal.school.test',
      message: 'configured links must use HTTPS' },
    { id: 'option1Url', value: 'ftp://files.school.test', sent: 'ftp://files.school.test',
      message: 'configured links must use HTTPS' },
    { id: 'tool2Url', value: '', sent: '', message: 'configured links must use HTTPS' },
    { id: 'tool3Name', value: '   ', sent: '', message: 'student tool names cannot be empty' },
  ];

  for (const { id, value: typed, sent, message } of cases) {
    test(`${id} "${typed}" shows "${message}" and keeps the edits`, async () => {
      const before = await readFile(join(program.dataDir, 'settings.json'), 'utf8');
      await page.reload();
      await loaded(page);
      await openSettings(page);
      await fill(page, '#option2Name', 'Unsaved edit');
      await setChecked(page, dayBox('Friday'), true);
      await fill(page, '#' + id, typed);

      assert.equal(await saveAndWait(page), message);

      const posts = await actionPosts(page);
      assert.equal(posts.length, 1);
      assert.equal(posts[0].config[id], sent);
      assert.equal(await value(page, '#' + id), typed);
      assert.equal(await value(page, '#option2Name'), 'Unsaved edit');
      assert.equal(await isChecked(page, dayBox('Friday')), true);
      assert.equal(await readFile(join(program.dataDir, 'settings.json'), 'utf8'), before);
    });
  }
});

describe('school presets', () => {
  const custom = {
    loginUrl: 'https://portal.mine.test/', checkinUrl: 'https://learn.mine.test/shared',
    option1Name: 'Lab A', option1Url: 'https://learn.mine.test/lab', tool1Name: 'Mine 1',
    tool1Url: 'https://one.mine.test', tool2Name: 'Mine 2', tool2Url: 'https://two.mine.test',
    tool3Name: 'Mine 3', tool3Url: 'https://three.mine.test', cooldownMinutes: 33,
  };
  const presetKeys = ['loginUrl', 'tool1Name', 'tool1Url', 'tool2Name', 'tool2Url', 'tool3Name', 'tool3Url'];

  for (const [code, label, start] of [['pow', 'PoW', 'cot'], ['cot', 'CoT', 'pow']]) {
    const button = `#${code}DefaultsBtn`;
    test(`"Use ${label} defaults" fills the form with the program's own ${label} preset and sends nothing`, async () => {
      const program = await Program.start({ settings: quietSettings({ ...custom, schoolProvider: start }) });
      try {
        const page = await openPage(browser, program);
        await loaded(page);
        await openSettings(page);
        await fill(page, '#option2Name', 'Unsaved edit');
        const before = await form(page);

        await page.click(button);

        assert.equal(await text(page, 'msg'), `${label} defaults loaded. Press Save settings.`);
        const after = await form(page);
        assert.equal(after.schoolProvider, code);
        // Only the school and its seven preset fields change.
        const unchanged = { ...after };
        for (const key of [...presetKeys, 'schoolProvider']) unchanged[key] = before[key];
        assert.deepEqual(unchanged, before);
        await sleep(200);
        assert.deepEqual(await actionPosts(page), []);

        // The page's table matches what the program applies for the same school.
        assert.equal((await program.post({ action: 'apply-school-defaults', schoolProvider: code })).status, 200);
        const { config } = await program.status();
        for (const key of presetKeys) assert.equal(after[key], config[key], key);
        assert.ok(after.loginUrl.startsWith('https://') && !after.loginUrl.includes('@'));
        await closePage(page);
      } finally {
        await program.stop();
      }
    });
  }
});

test('the reload after an action drops unsaved edits and resets the setup fields', async () => {
  const program = await Program.start({ settings: quietSettings({ option1Name: 'Lab A', startupDelayMinutes: 9,
    schoolProvider: 'cot' }) });
  try {
    const page = await openPage(browser, program);
    await loaded(page);
    await openSettings(page);
    await fill(page, '#option1Name', 'Unsaved');
    await page.click('#powDefaultsBtn');
    await page.evaluate(() => {
      document.getElementById('setupSchool').value = 'pow';
      document.getElementById('setupDelay').value = '44';
    });
    await page.click('#snoozeBtn');
    await waitFor(async () => (await value(page, '#option1Name')) === 'Lab A', 'the refill', 3000)
      .catch(() => {});
    assert.equal(await value(page, '#option1Name'), 'Lab A');
    assert.equal(await value(page, '#schoolProvider'), 'cot');
    assert.equal(await value(page, '#setupSchool'), 'cot');
    assert.equal(await value(page, '#setupDelay'), '9');
    assert.equal(await text(page, 'msg'), 'Done.');
    await closePage(page);
  } finally {
    await program.stop();
  }
});

test('a status load that fails after a save says why', async () => {
  const program = await Program.start();
  try {
    let loads = 0;
    // The first load goes through; every later one finds nobody listening.
    const page = await openPage(browser, program, {
      routes: {
        '/api/state': (request) => (loads++ === 0 ? request.continue() : request.abort('connectionrefused')),
      },
    });
    await loaded(page);
    await openSettings(page);
    await fill(page, '#option1Name', 'Lab A');
    await page.click('#saveBtn');
    await page.waitForFunction(() => !['', 'Settings saved.'].includes(document.getElementById('msg').textContent));
    assert.equal(await text(page, 'msg'), 'Tallywren is not running. Start it again to use this page.');
    assert.equal((await program.readJson('settings.json')).option1Name, 'Lab A');
    await closePage(page);
  } finally {
    await program.stop();
  }
});
