// A desktop session of its own: an X server, a session bus, a window manager
// that keeps _NET_ACTIVE_WINDOW, a notification daemon, and dbus-monitor
// watching the calls made to that daemon.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { notificationsIn } from './notifications.js';
import { waitFor } from '../support/wait_for.js';
import { Process } from './processes.js';

const readyApp = 'desktop-session-test';

export class Desktop {
  // `env` is the environment that programs in the session share; its DISPLAY
  // and DBUS_SESSION_BUS_ADDRESS are filled in here.
  constructor(dir, env) {
    this.dir = dir;
    this.env = env;
    this.processes = [];
  }

  #start(argv, options = {}) {
    const started = new Process(argv, { env: this.env, ...options });
    this.processes.push(started);
    return started;
  }

  async start({ width, height }) {
    const server = this.#start(['Xvfb', '-displayfd', '1', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp']);
    const display = await waitFor(() => server.output.match(/^(\d+)$/m)?.[1], 'the X server', 15000);
    this.env.DISPLAY = `:${display}`;

    const busPath = join(this.dir, 'bus');
    const busConfig = join(this.dir, 'bus.conf');
    writeFileSync(busConfig, sessionBusConfig(busPath));
    const bus = this.#start(['dbus-daemon', `--config-file=${busConfig}`, '--nofork', '--print-address=1']);
    await waitFor(() => bus.output.includes(busPath), 'the session bus', 15000);
    this.env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${busPath}`;

    // evilwm's default title font is not among the X server's built-in ones.
    this.#start(['evilwm', '-fn', 'fixed'], { log: join(this.dir, 'evilwm.log') });
    this.#start(['dunst'], { log: join(this.dir, 'dunst.log') });
    this.monitorLog = join(this.dir, 'dbus-monitor.log');
    this.#start(['dbus-monitor', '--session',
      "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"], { log: this.monitorLog });
    await this.#waitUntilWitnessed();
  }

  // A first notification shows that the daemon owns its name and that the
  // monitor sees what is sent to it.
  async #waitUntilWitnessed() {
    await waitFor(async () => {
      const owner = new Process(['dbus-send', '--session', '--print-reply', '--dest=org.freedesktop.DBus',
        '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.Notifications'],
      { env: this.env });
      await owner.exited;
      return owner.output.includes('boolean true');
    }, 'the notification daemon', 15000);
    await waitFor(async () => {
      await new Process(['notify-send', `--app-name=${readyApp}`, 'ready'], { env: this.env }).exited;
      return this.#witnessed().some((n) => n.appName === readyApp);
    }, 'dbus-monitor to see a notification', 15000);
  }

  #witnessed() {
    return notificationsIn(readFileSync(this.monitorLog, 'utf8'));
  }

  // The notifications sent since the session was ready, oldest first.
  notifications() {
    return this.#witnessed().filter((n) => n.appName !== readyApp);
  }

  async stop() {
    for (const started of this.processes.reverse()) await started.end();
  }
}

// A session bus that starts no services of its own, so that every program in
// the session is one that the test started.
function sessionBusConfig(path) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${path}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}
