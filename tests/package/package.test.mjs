// The Debian packages and the per-user archive, made by CPack from this build, as a user, an
// operator and a packager meet them: what they hold, lintian and the checkers of the desktop and
// of systemd, the signatures of the packaged programs, the same package files from the same
// build, the client started through its installed menu entry, a per-user install with its check
// of the system's libraries and its removal, and the server's unit command line with the values
// of its configuration file.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { run, tryRun, waitFor, windowInfo, windowsNamed } from '../e2e/lib/desktop.mjs';

const TITLE = '驰港拖车助手';
const buildDir = process.env.DRAYKO_BUILD_DIR;
const cpack = process.env.DRAYKO_CPACK;
const pkiScript = process.env.DRAYKO_PKI_SCRIPT;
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

// Packs this build into a fresh folder with the given generators and `cpack -D` settings; the
// time stamps are the packaging's own (no SOURCE_DATE_EPOCH from outside).
function pack(generators, settings = []) {
  const out = mkdtempSync(join(buildDir, 'package-test-'));
  const env = { ...process.env };
  delete env.SOURCE_DATE_EPOCH;
  check(cpack, ['-G', generators, '-B', out, '--config', join(buildDir, 'CPackConfig.cmake'),
    ...settings.flatMap((setting) => ['-D', setting])], { cwd: buildDir, env });
  return out;
}

// The program files (ELF) under a folder.
function programsIn(root) {
  return run('find', [root, '-type', 'f']).split('\n').filter((file) => {
    const head = readFileSync(file).subarray(0, 4);
    return head.equals(Buffer.from([0x7f, 0x45, 0x4c, 0x46]));
  });
}

// The signature appended to a program file (CMS, then its length in 8 bytes and "DRAYKSIG"):
// checked against the content before it, with the CA; returns the signer's subject, or null
// when the file carries none.
function appendedSignature(file, caFile, work) {
  const bytes = readFileSync(file);
  const tail = bytes.subarray(bytes.length - 16);
  if (tail.subarray(8).toString('latin1') !== 'DRAYKSIG') return null;
  const length = Number(tail.readBigUInt64BE(0));
  const contentEnd = bytes.length - 16 - length;
  writeFileSync(join(work, 'content'), bytes.subarray(0, contentEnd));
  writeFileSync(join(work, 'signature'), bytes.subarray(contentEnd, bytes.length - 16));
  check('openssl', ['cms', '-verify', '-binary', '-inform', 'DER', '-in', join(work, 'signature'),
    '-content', join(work, 'content'), '-CAfile', caFile, '-purpose', 'any', '-signer', join(work, 'signer.pem'),
    '-out', '/dev/null']);
  return run('openssl', ['x509', '-in', join(work, 'signer.pem'), '-noout', '-subject']);
}

describe('packages', () => {
  let out;
  let clientDeb;
  let serverDeb;
  let userArchive;
  const cleanup = [];

  before(() => {
    out = pack('DEB;TGZ');
    cleanup.push(out);
    clientDeb = packageFile(out, /^drayko_.*\.deb$/);
    serverDeb = packageFile(out, /^platform-server_.*\.deb$/);
    userArchive = packageFile(out, /^drayko-.*-user\.tar\.gz$/);
  });

  after(() => {
    for (const dir of cleanup) rmSync(dir, { recursive: true, force: true });
  });

  test('the client package holds the programs, the launcher, the entry, the icons, the service file and its Debian documents, and depends on what they link and on the page\'s fonts', () => {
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
      './usr/share/doc/drayko/copyright',
      './usr/share/doc/drayko/changelog.Debian.gz',
      './usr/share/man/man1/drayko.1.gz',
      './usr/share/lintian/overrides/drayko',
      ...ICON_SIZES.map((size) => `./usr/share/icons/hicolor/${size}x${size}/apps/drayko.png`),
    ];
    for (const file of expected) assert.ok(files.includes(file), `${file} missing from:\n${files.join('\n')}`);

    const depends = run('dpkg-deb', ['-f', clientDeb, 'Depends']).split(', ');
    for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libcurl4', 'libssl3']) {
      assert.ok(depends.some((depend) => depend.split(' ')[0] === library), `${library} not in ${depends}`);
    }
    assert.ok(depends.includes('fonts-wqy-microhei | fonts-noto-cjk'), `no Chinese font in ${depends}`);
    assert.equal(run('dpkg-deb', ['-f', clientDeb, 'Recommends']), 'fonts-noto-color-emoji');
    assert.match(run('dpkg-deb', ['-f', clientDeb, 'Homepage']), /^https:\/\//);
    // A Debian revision after the program's version.
    const [upstream, revision] = run('dpkg-deb', ['-f', clientDeb, 'Version']).split('-');
    assert.match(revision, /^\d+$/);
    // No maintainer scripts: the private web extension needs no linker cache, and removing the
    // package never touches the user's own files.
    const control = mkdtempSync(join(tmpdir(), 'drayko-control-'));
    cleanup.push(control);
    check('dpkg-deb', ['-e', clientDeb, control]);
    for (const script of ['preinst', 'postinst', 'prerm', 'postrm']) assert.ok(!existsSync(join(control, script)), script);

    const root = unpack(clientDeb);
    cleanup.push(root);
    assert.equal(readFileSync(join(root, 'usr/lib/drayko/package.ini'), 'utf8'), `[drayko]\nVERSION=${upstream}\n`);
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
    const metainfo = join(root, 'usr/share/metainfo/example.drayko.client.metainfo.xml');
    check('appstreamcli', ['validate', '--no-net', metainfo]);
    const entry = readFileSync(join(root, 'usr/share/applications/drayko.desktop'), 'utf8');
    for (const line of ['Name=驰港拖车助手', 'Exec=drayko', 'Icon=drayko', 'StartupWMClass=drayko', 'Categories=Office;', 'X-GNOME-SingleWindow=true']) {
      assert.ok(entry.split('\n').includes(line), `${line} missing from the entry`);
    }
    // Software centres show the untranslated name and summary to everyone without Chinese.
    const xml = readFileSync(metainfo, 'utf8');
    assert.match(xml, /<name>[A-Za-z][ -~]+<\/name>/);
    assert.match(xml, /<name xml:lang="zh-CN">驰港拖车助手<\/name>/);
    assert.match(xml, /<summary>[A-Za-z][ -~]+<\/summary>/);
    assert.match(xml, /<developer_name>[^<]+<\/developer_name>/);
    assert.match(xml, /<screenshot type="default">\s*<caption>[^<]+<\/caption>[\s\S]*?<image>https:\/\/[^<]+\.png<\/image>/);
  });

  test('lintian finds no error or warning in either package; the overrides carry their reasons', () => {
    // Errors fail lintian's run; warnings are looked for in its report, where the overridden
    // tags are listed too (with --show-overrides, --fail-on counts those as well).
    const result = spawnSync('lintian', ['--no-cfg', '--fail-on', 'error', '--display-info', '--show-overrides',
      '--tag-display-limit', '0', clientDeb, serverDeb], { encoding: 'utf8' });
    console.log(result.stdout);
    assert.equal(result.status, 0, `lintian:\n${result.stdout}${result.stderr}`);
    const tags = result.stdout.split('\n').filter((line) => /^[EWIPXO]: /.test(line));
    assert.deepEqual(tags.filter((line) => /^[EW]: /.test(line)), []);
    // The programs are built with Debian's hardening flags (the one override says why lintian
    // cannot see it in update.exe).
    assert.deepEqual(tags.filter((line) => /^[EWI]: .* hardening-/.test(line)), []);
    // Each override has its reason written above it.
    for (const deb of [clientDeb, serverDeb]) {
      const name = run('dpkg-deb', ['-f', deb, 'Package']);
      const root = unpack(deb);
      cleanup.push(root);
      const lines = readFileSync(join(root, 'usr/share/lintian/overrides', name), 'utf8').split('\n');
      lines.forEach((line, index) => {
        if (line.startsWith(`${name}: `) && !lines[index - 1].startsWith(`${name}: `)) {
          assert.match(lines[index - 1], /^# /, `${line} has no reason`);
        }
      });
    }
  });

  test('packed with signing configured, every program file of the packages carries a signature that verifies', () => {
    const pki = mkdtempSync(join(tmpdir(), 'drayko-pki-'));
    cleanup.push(pki);
    check('bash', [pkiScript, pki]);
    const signed = pack('DEB;TGZ', [`CPACK_DRAYKO_SIGNING_KEY=${join(pki, 'publisher.key')}`,
      `CPACK_DRAYKO_SIGNING_CERT=${join(pki, 'publisher.pem')}`]);
    cleanup.push(signed);
    const roots = [unpack(packageFile(signed, /^drayko_.*\.deb$/))];
    roots.push(mkdtempSync(join(tmpdir(), 'drayko-archive-')));
    check('tar', ['-xzf', packageFile(signed, /^drayko-.*-user\.tar\.gz$/), '-C', roots[1]]);
    cleanup.push(...roots);
    const work = mkdtempSync(join(tmpdir(), 'drayko-signature-'));
    cleanup.push(work);
    for (const root of roots) {
      const programs = programsIn(root).map((file) => file.slice(root.length));
      assert.deepEqual(programs.map((file) => file.replace(/.*\//, '')).sort(), ['drayko.exe', 'libdraykowebext.so', 'update.exe']);
      for (const program of programs) {
        assert.match(appendedSignature(join(root, program), join(pki, 'ca.pem'), work) ?? `${program}: unsigned`,
          /CN ?= ?Drayko Test Publisher/);
        // The signed content is the stripped program: no symbol table left to strip later.
        assert.doesNotMatch(run('readelf', ['-S', '-W', join(root, program)]), /\.symtab/, program);
      }
    }
    // Unsigned packages stay unsigned.
    const root = unpack(clientDeb);
    cleanup.push(root);
    for (const program of programsIn(root)) assert.equal(appendedSignature(program, join(pki, 'ca.pem'), work), null, program);
  });

  test('a packager\'s build without the tests configures without GoogleTest or cpp-httplib', () => {
    const dir = mkdtempSync(join(tmpdir(), 'drayko-packager-'));
    cleanup.push(dir);
    // pkg-config sees every module of the machine but the tests' HTTP library.
    const modules = join(dir, 'pkgconfig');
    mkdirSync(modules);
    for (const folder of run('pkg-config', ['--variable', 'pc_path', 'pkg-config']).split(':').filter(existsSync)) {
      for (const file of readdirSync(folder).filter((name) => name.endsWith('.pc') && name !== 'cpp-httplib.pc')) {
        if (!existsSync(join(modules, file))) symlinkSync(join(folder, file), join(modules, file));
      }
    }
    const env = { ...process.env, PKG_CONFIG_LIBDIR: modules, PKG_CONFIG_PATH: '' };
    assert.equal(spawnSync('pkg-config', ['--exists', 'cpp-httplib'], { env }).status, 1);
    const build = join(dir, 'build');
    check('cmake', ['-S', process.env.DRAYKO_SOURCE_DIR, '-B', build, '-DCMAKE_BUILD_TYPE=Release', '-DBUILD_TESTING=OFF',
      '-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON'], { env });
    assert.ok(!existsSync(join(build, 'tests')), 'the tests were configured');
    assert.ok(existsSync(join(build, 'CPackConfig.cmake')));
  });

  test('the same build packs into the same package files', () => {
    const again = pack('DEB;TGZ');
    cleanup.push(again);
    for (const file of [clientDeb, serverDeb, userArchive]) {
      const name = file.replace(/.*\//, '');
      assert.ok(readFileSync(file).equals(readFileSync(join(again, name))), `${name} differs`);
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

  test('a per-user install that lacks a library names its Debian package and installs nothing', () => {
    const { home, env } = freshHome();
    cleanup.push(home);
    const unpacked = mkdtempSync(join(tmpdir(), 'drayko-archive-'));
    cleanup.push(unpacked);
    check('tar', ['-xzf', userArchive, '-C', unpacked]);
    const [top] = readdirSync(unpacked);
    // As on a system without the library: the client asks for one that no system has, whose
    // package the archive's table names as it names the real ones.
    check('patchelf', ['--add-needed', 'libdrayko-absent.so.7', join(unpacked, top, 'lib/drayko/drayko.exe')]);
    const table = join(unpacked, top, 'library-packages');
    assert.match(readFileSync(table, 'utf8'), /^libwebkit2gtk-4\.1\.so\.0 libwebkit2gtk-4\.1-0$/m);
    writeFileSync(table, `${readFileSync(table, 'utf8')}libdrayko-absent.so.7 libdrayko-absent7\n`);
    const result = spawnSync(join(unpacked, top, 'install-for-user'), [], { env, encoding: 'utf8' });
    assert.equal(result.status, 1, result.stdout + result.stderr);
    assert.match(result.stderr, /libraries this system lacks: libdrayko-absent\.so\.7\n/);
    assert.match(result.stderr, /sudo apt install libdrayko-absent7\n/);
    assert.ok(!existsSync(join(home, '.local')), 'the failed install left files');
  });

  test('a per-user install keeps its own folder for the updater, starts from its entry, and its removal keeps the user\'s files and folders', async () => {
    const { home, env } = freshHome();
    cleanup.push(home);
    const data = env.XDG_DATA_HOME;
    // A folder the user had before: the removal leaves it, empty as it was.
    const ownFolder = join(data, 'icons/hicolor');
    mkdirSync(ownFolder, { recursive: true });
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
    // The folders the install made go as well, those the user had stay.
    for (const gone of [join(home, '.local/bin'), join(data, 'applications'), join(data, 'metainfo'),
      join(data, 'icons/hicolor/48x48'), join(data, 'icons/hicolor/scalable')]) {
      assert.ok(!existsSync(gone), `${gone} left after the removal`);
    }
    assert.deepEqual(readdirSync(ownFolder), []);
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
    for (const line of ['User=drayko-server', 'StateDirectory=drayko-server', 'NoNewPrivileges=yes', 'ProtectSystem=strict',
      'ProtectHome=yes', 'CapabilityBoundingSet=', 'SystemCallFilter=@system-service', 'LimitNOFILE=65536',
      'EnvironmentFile=/etc/drayko-server/platform-server.conf', 'Documentation=man:platform-server(1)']) {
      assert.ok(unit.includes(line), `${line} missing from the unit`);
    }
    // The state folder is writable under ProtectSystem=strict without a path of its own.
    assert.ok(!unit.some((line) => line.startsWith('ReadWritePaths=')));

    // systemd reads the unit as installed; only the program's path points into the unpacked root.
    const verifyDir = mkdtempSync(join(tmpdir(), 'drayko-unit-'));
    cleanup.push(verifyDir);
    const unitFile = join(verifyDir, 'platform-server.service');
    const unpackedUnit = unitText.replaceAll('/usr/lib/drayko-server/', `${join(root, 'usr/lib/drayko-server')}/`);
    writeFileSync(unitFile, unpackedUnit);
    const verify = check('systemd-analyze', ['verify', '--man=no', unitFile]);
    assert.equal(verify.stderr.trim(), '', verify.stderr);
    const security = check('systemd-analyze', ['security', '--offline=true', '--no-pager', unitFile]);
    const exposure = /Overall exposure level for platform-server\.service: (\d+\.\d+)/.exec(security.stdout);
    assert.ok(exposure, security.stdout);
    console.log(`systemd-analyze security: exposure ${exposure[1]} of 10`);
    assert.ok(Number(exposure[1]) <= 2.0, security.stdout);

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
