// The Chromium flags that every test browser shares.
export function chromiumFlags() {
  return [
    // Root cannot use Chromium's sandbox; the browser only ever sees our page.
    ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
    '--no-first-run', '--disable-gpu', '--disable-quic',
    // This machine's network is closed: no background fetches.
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-default-apps',
    '--disable-extensions',
  ];
}
