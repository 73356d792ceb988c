// The Debian packages and the per-user archive, made by CPack from this build, as a user and an
// operator meet them: what they hold, the checkers of the desktop and of systemd, the client
// started through its installed menu entry, a per-user install and its removal, and the
// server's unit command line with the values of its configuration file.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, lstatSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { run, tryRun, waitFor, windowInfo, windowsNamed } from '../e2e/lib/desktop.mjs';

const TITLE = '驰港拖车助手';
const buildDir = process.env.DRAYKO_BUILD_DIR;
const cpack = process.env.DRAYKO_CPACK;
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512];

// Runs a command; fails the test with its output when it does not succeed.
function check(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', ...options });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}:\n${result.stdout}${result.stderr}`);
  return result;
}

function packageFile(dir, pattern) {
  const name = run('ls', [dir]).split('\n').find((file) => pattern.test(file));
  assert.ok(name, `no ${pattern} in ${dir}`);
  return join(dir, name);
}

// "./usr/bin/drayko -> ../lib/drayko/drayko.exe" and "./usr/lib/drayko/drayko.exe" from dpkg-deb -c.
function contents(deb) {
  return run('dpkg-deb', ['-c', deb]).split('\n').map((line) => line.split(/\s+/).slice(5).join(' '));
}

function unpack(deb) {
  const root = mkdtempSync(join(tmpdir(), 'drayko-root-'));
  check('dpkg-deb', ['-x', deb, root]);
  return root;
}

function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'drayko-home-'));
  return {
    home,
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, '.local/share'),
      XDG_CONFIG_HOME: join(home, '.config'),
      XDG_CACHE_HOME: join(home, '.cache'),
    },
  };
}

// The processes whose program lies in a folder (the package's or the per-user install's).
function runningFrom(folder) {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`).startsWith(`${folder}/`);
    } catch {
      return false;
    }
  });
}

// Starts the program a desktop entry names, as a menu does, and waits for the client's window;
// returns the running program's path and the window's size. Whatever started from the folder is
// stopped afterwards, also when no window came.
async function launchEntry(entry, folder, env) {
  const before = new Set(windowsNamed(TITLE));
  // gio hands its output streams to the program it starts: ignored, so that its own end is awaited.
  check('gio', ['launch', entry], { env, stdio: 'ignore' });
  try {
    const window = await waitFor('the client window', () =>
      windowsNamed(TITLE).find((id) => !before.has(id) && windowInfo(id).viewable && windowInfo(id).width === 1000), 30000);
    const pid = Number(run('xdotool', ['getwindowpid', window]));
    return { program: readlinkSync(`/proc/${pid}/exe`), size: windowInfo(window) };
  } finally {
    for (const pid of runningFrom(folder)) process.kill(pid, 'SIGTERM');
    await waitFor('the client to end', () => runningFrom(folder).length === 0);
  }
}

describe('packages', () => {
  let out;
  let clientDeb;
  let serverDeb;
  let userArchive;
  const cleanup = [];

  before(() => {
    out = mkdtempSync(join(buildDir, 'package-test-'));
    cleanup.push(out);
    check(cpack, ['-G', 'DEB;TGZ', '-B', out, '--config', join(buildDir, 'CPackConfig.cmake')], { cwd: buildDir });
    clientDeb = packageFile(out, /^drayko_.*\.deb$/);
    serverDeb = packageFile(out, /^platform-server_.*\.deb$/);
    userArchive = packageFile(out, /^drayko-.*-user\.tar\.gz$/);
  });

  after(() => {
    for (const dir of cleanup) rmSync(dir, { recursive: true, force: true });
  });

  test('the client package holds the programs, the launcher, the entry, the icons and the service file, and depends on what they link', () => {
    const files = contents(clientDeb);
    const expected = [
      './usr/lib/drayko/drayko.exe',
      './usr/lib/drayko/update.exe',
      './usr/lib/drayko/libdraykowebext.so',
      './usr/lib/drayko/package.ini',
      './usr/bin/drayko -> ../lib/drayko/drayko.exe',
      './usr/share/applications/drayko.desktop',
      './usr/share/metainfo/example.drayko.client.metainfo.xml',
      './usr/share/dbus-1/services/drayko.Application.service',
      './usr/share/icons/hicolor/scalable/apps/drayko.svg',
      ...ICON_SIZES.map((size) => `./usr/share/icons/hicolor/${size}x${size}/apps/drayko.png`),
    ];
    for (const file of expected) assert.ok(files.includes(file), `${file} missing from:\n${files.join('\n')}`);

    const depends = run('dpkg-deb', ['-f', clientDeb, 'Depends']);
    for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libcurl4', 'libssl3']) {
      assert.match(depends, new RegExp(`(^|, )${library}( |,|$)`), depends);
    }
    // The package's scripts only refresh the linker's cache (CPack's, for the library in
    // /usr/lib): removing the package never touches the user's own files.
    const control = mkdtempSync(join(tmpdir(), 'drayko-control-'));
    cleanup.push(control);
    check('dpkg-deb', ['-e', clientDeb, control]);
    for (const script of ['preinst', 'postinst', 'prerm', 'postrm']) {
      if (!existsSync(join(control, script))) continue;
      const commands = readFileSync(join(control, script), 'utf8').split('\n').map((line) => line.trim())
        .filter((line) => line && !line.startsWith('#') && !/^(set -e|if \[ "\$1" = "\w+" \]; then|fi)$/.test(line));
      assert.deepEqual(commands, ['ldconfig'], `${script}:\n${commands.join('\n')}`);
    }

    const root = unpack(clientDeb);
    cleanup.push(root);
    assert.equal(readFileSync(join(root, 'usr/lib/drayko/package.ini'), 'utf8'),
      `[drayko]\nVERSION=${run('dpkg-deb', ['-f', clientDeb, 'Version'])}\n`);
    assert.equal(readFileSync(join(root, 'usr/share/dbus-1/services/drayko.Application.service'), 'utf8'),
      '[D-BUS Service]\nName=drayko.Application\nExec=/usr/lib/drayko/drayko.exe -Embedding\n');
    const png = readFileSync(join(root, 'usr/share/icons/hicolor/48x48/apps/drayko.png'));
    assert.equal(png.readUInt32BE(16), 48);
    assert.equal(png.readUInt32BE(20), 48);
  });

  test('the entry and the AppStream file pass their validators', () => {
    const root = unpack(clientDeb);
    cleanup.push(root);
    check('desktop-file-validate', [join(root, 'usr/share/applications/drayko.desktop')]);
    check('appstreamcli', ['validate', '--no-net', join(root, 'usr/share/metainfo/example.drayko.client.metainfo.xml')]);
    const entry = readFileSync(join(root, 'usr/share/applications/drayko.desktop'), 'utf8');
    for (const line of ['Name=驰港拖车助手', 'Exec=drayko', 'Icon=drayko', 'StartupWMClass=drayko', 'Categories=Office;Network;', 'X-GNOME-SingleWindow=true']) {
      assert.ok(entry.split('\n').includes(line), `${line} missing from the entry`);
    }
  });

  test('the client found through the installed entry starts from the package and shows its window', async () => {
    const root = unpack(clientDeb);
    cleanup.push(root);
    const { home, env } = freshHome();
    cleanup.push(home);
    env.PATH = `${join(root, 'usr/bin')}:${process.env.PATH}`;
    env.XDG_DATA_DIRS = `${join(root, 'usr/share')}:/usr/share`;
    const { program, size } = await launchEntry(join(root, 'usr/share/applications/drayko.desktop'), join(root, 'usr/lib/drayko'), env);
    assert.equal(program, realpathSync(join(root, 'usr/lib/drayko/drayko.exe')));
    assert.deepEqual([size.width, size.height], [1000, 690]);
  });

  test('a per-user install keeps its own folder for the updater, starts from its entry, and its removal keeps the user\'s files', async () => {
    const { home, env } = freshHome();
    cleanup.push(home);
    const data = env.XDG_DATA_HOME;
    // As a user does: the archive unpacked anywhere, then its install command.
    const unpacked = mkdtempSync(join(tmpdir(), 'drayko-archive-'));
    cleanup.push(unpacked);
    check('tar', ['-xzf', userArchive, '-C', unpacked]);
    const [top] = readdirSync(unpacked);
    check(join(unpacked, top, 'install-for-user'), [], { env });

    const folder = join(data, 'drayko-client');
    for (const file of ['drayko.exe', 'update.exe', 'libdraykowebext.so', 'install-for-user']) {
      assert.ok(existsSync(join(folder, file)), file);
    }
    // No package owns the folder: update.exe replaces its files as in any folder of its own.
    assert.ok(!existsSync(join(folder, 'package.ini')));
    assert.equal(readlinkSync(join(home, '.local/bin/drayko')), join(folder, 'drayko.exe'));
    const entry = join(data, 'applications/drayko.desktop');
    check('desktop-file-validate', [entry]);
    assert.ok(readFileSync(entry, 'utf8').split('\n').includes(`Exec="${join(home, '.local/bin/drayko')}"`));
    for (const size of ICON_SIZES) assert.ok(existsSync(join(data, `icons/hicolor/${size}x${size}/apps/drayko.png`)), `${size}`);
    assert.ok(existsSync(join(data, 'icons/hicolor/scalable/apps/drayko.svg')));

    const { program } = await launchEntry(entry, folder, env);
    assert.equal(program, join(folder, 'drayko.exe'));
    // What the start left behind: the registry file, the cookie folder and the automation
    // object's registration; the settings file is the page's, written here as it would be.
    const userFiles = [join(home, '.config/drayko/registry/HKCU.json'), join(data, 'drayko')];
    for (const file of userFiles) assert.ok(existsSync(file), `${file} after a start`);
    const service = join(data, 'dbus-1/services/drayko.Application.service');
    assert.ok(readFileSync(service, 'utf8').includes(join(folder, 'drayko.exe')));
    writeFileSync(join(home, '.draykodataconfig'), '[UseInfo]\r\nName=13800138000\r\n');
    userFiles.push(join(home, '.draykodataconfig'));

    check(join(folder, 'install-for-user'), ['--uninstall'], { env });
    for (const gone of [folder, join(home, '.local/bin/drayko'), entry, service,
      join(data, 'icons/hicolor/48x48/apps/drayko.png'), join(data, 'metainfo/example.drayko.client.metainfo.xml')]) {
      assert.ok(!existsSync(gone) && !isLink(gone), `${gone} left after the removal`);
    }
    for (const file of userFiles) assert.ok(existsSync(file), `${file} removed with the program`);
  });

  test('the server package runs as a hardened service whose unit passes systemd-analyze and whose configuration is its command line', async () => {
    const files = contents(serverDeb);
    for (const file of ['./usr/lib/drayko-server/platform-server', './usr/bin/platform-server',
      './usr/lib/systemd/system/platform-server.service', './etc/drayko-server/platform-server.conf']) {
      assert.ok(files.includes(file), `${file} missing from:\n${files.join('\n')}`);
    }
    assert.match(run('dpkg-deb', ['-f', serverDeb, 'Depends']), /(^|, )adduser(,|$)/);
    const control = mkdtempSync(join(tmpdir(), 'drayko-control-'));
    cleanup.push(control);
    check('dpkg-deb', ['-e', serverDeb, control]);
    assert.equal(readFileSync(join(control, 'conffiles'), 'utf8'), '/etc/drayko-server/platform-server.conf\n');
    for (const script of ['postinst', 'prerm', 'postrm']) check('sh', ['-n', join(control, script)]);
    assert.match(readFileSync(join(control, 'postinst'), 'utf8'), /adduser --system --group .*--home \/var\/lib\/drayko-server/);

    const root = unpack(serverDeb);
    cleanup.push(root);
    const unitText = readFileSync(join(root, 'usr/lib/systemd/system/platform-server.service'), 'utf8');
    const unit = unitText.split('\n');
    for (const line of ['User=drayko-server', 'NoNewPrivileges=yes', 'PrivateTmp=yes', 'ProtectSystem=strict', 'ProtectHome=yes',
      'ReadWritePaths=/var/lib/drayko-server', 'EnvironmentFile=/etc/drayko-server/platform-server.conf']) {
      assert.ok(unit.includes(line), `${line} missing from the unit`);
    }
    assert.equal(unit.filter((line) => line.startsWith('ReadWritePaths=')).length, 1);

    // systemd reads the unit as installed; only the program's path points into the unpacked root.
    const verifyDir = mkdtempSync(join(tmpdir(), 'drayko-unit-'));
    cleanup.push(verifyDir);
    const unitFile = join(verifyDir, 'platform-server.service');
    const unpackedUnit = unitText.replaceAll('/usr/lib/drayko-server/', `${join(root, 'usr/lib/drayko-server')}/`);
    writeFileSync(unitFile, unpackedUnit);
    const verify = check('systemd-analyze', ['verify', '--man=no', unitFile]);
    assert.equal(verify.stderr.trim(), '', verify.stderr);

    // The unit's command line with the configuration's values: as shipped (on a free port), and
    // with a public host name.
    const config = readFileSync(join(root, 'etc/drayko-server/platform-server.conf'), 'utf8');
    assert.match(config, /^LISTEN=127\.0\.0\.1:8848$/m);
    assert.match(config, /^PUBLIC_HOST=$/m);
    const data = mkdtempSync(join(tmpdir(), 'drayko-server-data-'));
    cleanup.push(data);
    const execStart = unpackedUnit.split('\n').find((line) => line.startsWith('ExecStart=')).slice('ExecStart='.length).split(' ');
    for (const { publicHost, answered, refused } of [
      { publicHost: '', answered: [], refused: ['platform.test'] },
      { publicHost: 'platform.test', answered: ['platform.test'], refused: ['elsewhere.test'] },
    ]) {
      const port = await freePort();
      const values = { LISTEN: `127.0.0.1:${port}`, PUBLIC_HOST: publicHost };
      const exec = execStart
        .map((word) => word.replace(/^\$\{(\w+)\}$/, (_, name) => values[name]))
        .map((word) => (word === '/var/lib/drayko-server' ? data : word));
      const server = spawn(exec[0], exec.slice(1), { stdio: 'ignore' });
      const exited = new Promise((resolve) => server.once('exit', resolve));
      try {
        await waitFor('the server', () => status(port, `127.0.0.1:${port}`) === 200, 30000);
        for (const host of answered) assert.equal(status(port, `${host}:${port}`), 200, host);
        for (const host of refused) assert.equal(status(port, `${host}:${port}`), 421, host);
      } finally {
        server.kill();
        await exited;
      }
    }

    // The operator's command works on the service's data folder (here the test's, as that user).
    const wrapper = join(verifyDir, 'platform-server');
    writeFileSync(wrapper, readFileSync(join(root, 'usr/bin/platform-server'), 'utf8')
      .replace('/usr/lib/drayko-server/', `${join(root, 'usr/lib/drayko-server')}/`)
      .replace('data=/var/lib/drayko-server', `data=${data}`)
      .replace('user=drayko-server', `user=${run('id', ['-un'])}`), { mode: 0o755 });
    check(wrapper, ['user', 'add', '--mobile', '13800138001', '--name', '运维', '--company', '运维测试公司'], { input: 'pass-word-1\n' });
    assert.match(check(wrapper, ['user', 'list']).stdout, /13800138001/);
  });
});

function isLink(path) {
  try {
    return lstatSync(path).isSymbolicLink();
  } catch {
    return false;
  }
}

function status(port, host) {
  const code = tryRun('curl', ['-s', '-o', '/dev/null', '-w', '%{http_code}', '-H', `Host: ${host}`,
    `http://127.0.0.1:${port}/api/get.user.session?callback=cb`]);
  return Number(code);
}

async function freePort() {
  const { createServer } = await import('node:net');
  return new Promise((resolve) => {
    const probe = createServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}
