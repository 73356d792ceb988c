// A desktop whose default browser is a script that writes down the addresses it is given, for
// tests of what the client hands to the desktop browser. The client is started with `env`.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export function standInBrowser(root) {
  const apps = join(root, 'data', 'applications');
  mkdirSync(apps, { recursive: true });
  mkdirSync(join(root, 'config'), { recursive: true });
  const opened = join(root, 'opened.txt');
  writeFileSync(join(root, 'browser.sh'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(join(root, 'browser.sh'), 0o755);
  writeFileSync(join(apps, 'stand-in-browser.desktop'), `[Desktop Entry]\nType=Application\nName=Stand-in browser\n`
    + `Exec=${join(root, 'browser.sh')} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`);
  writeFileSync(join(root, 'config', 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\nx-scheme-handler/https=stand-in-browser.desktop\n');
  return {
    env: { XDG_DATA_HOME: join(root, 'data'), XDG_CONFIG_HOME: join(root, 'config') },
    // Whole lines only: the script may have made the file and not yet written its line.
    opened: () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').slice(0, -1) : []),
  };
}
