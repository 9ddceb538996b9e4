// The port that a running program wrote into its data folder.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

// Its digits, or null while there are none.
export async function servingPort(dataDir) {
  const text = await readFile(join(dataDir, 'port'), 'utf8').catch(() => '');
  return /^\d+$/.test(text) ? text : null;
}
