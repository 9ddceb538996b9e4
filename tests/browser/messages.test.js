// A message that answers a button is seen: a message line out of view comes
// into view, smoothly unless the student asked for reduced motion.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  Motion, Program, closePage, fill, launchBrowser, loaded, nextMessage, openPage, quietSettings, sleep,
} from './harness.js';

const browsers = {};
before(async () => {
  browsers[Motion.full] = await launchBrowser();
  browsers[Motion.reduced] = await launchBrowser({ motion: Motion.reduced });
});
after(async () => {
  for (const browser of Object.values(browsers)) await browser.close();
});

// Whether element `id` lies wholly in the window; the window scrolls by whole
// pixels, so a part of one may stick out.
function lineInView(id) {
  const box = document.getElementById(id).getBoundingClientRect();
  return box.top > -1 && box.bottom < window.innerHeight + 1;
}

async function inView(page, id) {
  return page.evaluate(lineInView, id);
}

// Presses a button with the keyboard: a driver's click, or focusing a button
// that sticks out of the window by a fraction of a pixel, may scroll the
// window itself, which would hide what the page does.
async function press(page, selector) {
  await page.$eval(selector, (el) => el.focus({ preventScroll: true }));
  await page.keyboard.press('Enter');
}

// Puts the bottom of element `id` at the bottom of the window, as the
// student's own scrolling to it would.
async function scrollToBottomOf(page, id) {
  await page.$eval('#' + id, (el) => el.scrollIntoView({ block: 'end' }));
}

// Records the window's scroll position at every frame from now on, once a
// scroll the test made itself has settled.
async function watchScrolling(page) {
  await page.evaluate(() => new Promise((settled) => requestAnimationFrame(() => requestAnimationFrame(settled))));
  await page.evaluate(() => {
    window.scrollSamples = [window.scrollY];
    const sample = () => {
      window.scrollSamples.push(window.scrollY);
      if (window.scrollSamples.length < 300) requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
}

// The frames that showed the window between where it was and where it came
// to rest; a browser may still shift it by a fraction of a pixel at either end.
async function passedThrough(page) {
  await sleep(1000);
  return page.evaluate(() => {
    const [start] = window.scrollSamples;
    const end = window.scrollY;
    return window.scrollSamples.filter((y) => Math.abs(y - start) > 1 && Math.abs(y - end) > 1).map(Math.round);
  });
}

const refusal = 'Choose a startup delay from 1 to 60 minutes.';
const presses = [
  { what: 'Save settings', says: 'Settings saved.', line: 'msg', prepare: async (page) => {
    await page.click('#settingsBtn');
    await scrollToBottomOf(page, 'saveBtn');
  }, button: '#saveBtn' },
  { what: 'a refused save', says: 'reminder intervals must be 1-1440 minutes', line: 'msg', prepare: async (page) => {
    await page.click('#settingsBtn');
    await fill(page, '#cooldownMinutes', '');
    await scrollToBottomOf(page, 'saveBtn');
  }, button: '#saveBtn' },
  { what: 'a preset button', says: 'CoT defaults loaded. Press Save settings.', line: 'msg', prepare: async (page) => {
    await page.click('#settingsBtn');
    await scrollToBottomOf(page, 'cotDefaultsBtn');
  }, button: '#cotDefaultsBtn' },
  { what: 'a refused setup on a phone', settings: { onboardingComplete: false }, viewport: { width: 375, height: 640 },
    says: refusal, line: 'setupMsg', prepare: async (page) => {
      await fill(page, '#setupDelay', '0');
      await scrollToBottomOf(page, 'setupBtn');
    }, button: '#setupBtn' },
];

describe('a message line out of view', () => {
  for (const { what, settings = quietSettings(), viewport = { width: 1366, height: 768 }, says, line, prepare,
    button } of presses) {
    for (const motion of [Motion.full, Motion.reduced]) {
      test(`comes into view after ${what}, ${motion === Motion.full ? 'smoothly' : 'at once for reduced motion'}`,
        async () => {
          const program = await Program.start({ settings });
          try {
            const page = await openPage(browsers[motion], program, { viewport });
            await loaded(page);
            await prepare(page);
            assert.equal(await inView(page, line), false, 'out of view before the press');
            await watchScrolling(page);
            await press(page, button);
            assert.equal(await nextMessage(page, line), says);
            await page.waitForFunction(lineInView, { timeout: 3000 }, line);
            const between = await passedThrough(page);
            if (motion === Motion.full) assert.ok(between.length > 0, 'the window glides to the message');
            else assert.deepEqual(between, [], 'the window jumps to the message');
            assert.equal(await inView(page, line), true, 'and stays there');
            await closePage(page);
          } finally {
            await program.stop();
          }
        });
    }
  }
});

test('a message line in view stays where it is', async () => {
  const program = await Program.start();
  try {
    const page = await openPage(browsers[Motion.full], program, { viewport: { width: 1366, height: 768 } });
    await loaded(page);
    assert.equal(await inView(page, 'msg'), true);
    await watchScrolling(page);
    await press(page, '#pauseBtn');
    assert.equal(await nextMessage(page), 'Done.');
    assert.deepEqual(await passedThrough(page), []);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    await closePage(page);
  } finally {
    await program.stop();
  }
});
