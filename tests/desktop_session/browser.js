// Chromium as the session's default browser, through a desktop entry of the
// test's own that xdg-open finds. The test reads the browser's tabs from its
// DevTools endpoint and drives the pages in them through puppeteer-core.
import { mkdir, readFile, readlink, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { chromiumFlags } from '../support/chromium.js';
import { waitFor } from '../support/wait_for.js';
import { Process, endPid } from './processes.js';

const entryName = 'tallywren-test-browser.desktop';

export class DefaultBrowser {
  constructor(dir, env, { width, height }) {
    this.env = env;
    this.profile = join(dir, 'chromium-profile');
    this.size = `${width},${height}`;
  }

  async install() {
    const flags = [
      ...chromiumFlags(),
      `--user-data-dir=${this.profile}`, '--remote-debugging-port=0', '--no-default-browser-check',
      '--password-store=basic',
      // A maximised window on the laptop screen.
      '--window-position=0,0', `--window-size=${this.size}`,
    ];
    const applications = join(this.env.XDG_DATA_HOME, 'applications');
    await mkdir(applications, { recursive: true });
    await writeFile(join(applications, entryName), [
      '[Desktop Entry]', 'Type=Application', 'Name=Chromium for the desktop session test',
      `Exec=/usr/bin/chromium ${flags.join(' ')} %U`,
      'MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;', '',
    ].join('\n'));
    const settings = new Process(['xdg-settings', 'set', 'default-web-browser', entryName], { env: this.env });
    // For a desktop it does not know, it waits a few seconds for caches.
    const { code } = await settings.waitForExit(30000);
    if (code !== 0) throw new Error(`xdg-settings failed: ${settings.output}`);
  }

  // The port Chromium chose for its DevTools endpoint, once it runs.
  async #port() {
    this.port ??= await waitFor(async () => {
      const text = await readFile(join(this.profile, 'DevToolsActivePort'), 'utf8').catch(() => '');
      return text.split('\n')[0];
    }, 'Chromium to start', 30000);
    return this.port;
  }

  // The addresses of the open tabs.
  async tabs() {
    const reply = await fetch(`http://127.0.0.1:${await this.#port()}/json/list`);
    return (await reply.json()).filter((target) => target.type === 'page').map((target) => target.url);
  }

  async waitForTabs(count) {
    return waitFor(async () => {
      const tabs = await this.tabs();
      return tabs.length >= count && tabs;
    }, `${count} tabs`, 15000);
  }

  async connect() {
    this.driver = await puppeteer.connect({
      browserURL: `http://127.0.0.1:${await this.#port()}`, defaultViewport: null, protocolTimeout: 30000,
    });
    return this.driver;
  }

  // Chromium names its process in the profile's lock: host name, dash, pid.
  async #pid() {
    const lock = await readlink(join(this.profile, 'SingletonLock'));
    return Number(lock.slice(lock.lastIndexOf('-') + 1));
  }

  async end() {
    await this.driver?.disconnect();
    if (this.port) await endPid(await this.#pid());
  }
}
