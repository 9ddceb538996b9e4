// What dbus-monitor saw of the calls to the notification daemon: each one's
// application name, title and body, exactly as they crossed the bus.
export function notificationsIn(monitorOutput) {
  return monitorOutput.split(/^(?=method call )/m)
    .filter((block) => /member=Notify$/m.test(block.split('\n')[0]))
    .map((block) => {
      // The call's own arguments are indented three spaces; app_name,
      // app_icon, summary and body are its strings, in that order.
      const strings = [...block.matchAll(/^ {3}string "(.*)"$/gm)].map((match) => match[1]);
      return { appName: strings[0], title: strings[2], body: strings[3] };
    });
}
