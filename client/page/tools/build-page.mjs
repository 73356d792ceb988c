// Assembles the page's resources from resources.txt into OUT/<TYPE>/<ID> and writes the
// GResource description OUT/page.gresource.xml. Settings named @NAME@ in HTML, CSS and JS
// files are replaced with the values passed as NAME=value arguments.
import { mkdirSync, readFileSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { execFileSync } from 'node:child_process';

const [pageDir, modulesDir, outDir, ...settingArgs] = process.argv.slice(2);
const settings = Object.fromEntries(settingArgs.map((arg) => {
  const eq = arg.indexOf('=');
  return [arg.slice(0, eq), arg.slice(eq + 1)];
}));

const mimeTypes = { HTML: 'text/html', CSS: 'text/css', JS: 'application/javascript', PNG: 'image/png', JPG: 'image/jpeg' };

function sourcePath(source, baseDir) {
  if (source.startsWith('npm:')) return join(modulesDir, source.slice(4));
  return resolve(baseDir, source);
}

function readSource(source, baseDir) {
  if (source.startsWith('markup:')) return markupScript(source.slice(7), baseDir);
  if (source.startsWith('list:')) {
    const listFile = sourcePath(source.slice(5), baseDir);
    const parts = readFileSync(listFile, 'utf8').split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));
    return Buffer.concat(parts.map((part) => Buffer.concat([readSource(part, dirname(listFile)), Buffer.from('\n')])));
  }
  const path = sourcePath(source, baseDir);
  if (!existsSync(path)) throw new Error(`missing page source ${source} (${path})`);
  return readFileSync(path);
}

// "<!--#include html/x.html -->" in an HTML source is replaced by that file (path relative to the
// including file), so each area of the page keeps its markup in a file of its own.
function expandIncludes(text, baseDir, seen = []) {
  return text.replace(/<!--#include\s+(\S+)\s*-->/g, (whole, path) => {
    const file = resolve(baseDir, path);
    if (seen.includes(file)) throw new Error(`include cycle at ${path}`);
    return expandIncludes(readFileSync(file, 'utf8'), dirname(file), [...seen, file]);
  });
}

// "markup:<element id>:<path>" is the markup of an HTML source (includes expanded, settings
// filled in) as a script that adds it at the end of that element: markup a page part brings when
// it is first needed rather than the page at start.
function markupScript(source, baseDir) {
  const match = /^([A-Za-z][\w-]*):(.+)$/.exec(source);
  if (!match) throw new Error(`bad markup source markup:${source}`);
  const file = sourcePath(match[2], baseDir);
  const markup = substitute(expandIncludes(readFileSync(file, 'utf8'), dirname(file)));
  return Buffer.from(`addPartMarkup_(${JSON.stringify(match[1])}, ${JSON.stringify(markup)});`);
}

function substitute(text) {
  return text.replace(/@([A-Z_]+)@/g, (whole, name) => (name in settings ? settings[name] : whole));
}

function render(type, source, target) {
  const match = /^(.*\.svg)@(\d+)x(\d+)$/.exec(source);
  if (!match) return false;
  const svg = sourcePath(match[1], pageDir);
  const png = type === 'PNG' ? target : `${target}.png`;
  execFileSync('rsvg-convert', ['-w', match[2], '-h', match[3], '-o', png, svg]);
  if (type === 'JPG') {
    execFileSync('convert', [png, '-background', 'white', '-flatten', '-quality', '92', `jpg:${target}`]);
    rmSync(png);
  }
  return true;
}

const manifest = readFileSync(join(pageDir, 'resources.txt'), 'utf8').split('\n');
const entries = [];
for (const raw of manifest) {
  const line = raw.trim();
  if (!line || line.startsWith('#')) continue;
  const [type, id, source] = line.split(/\s+/);
  if (!mimeTypes[type] || !/^\d+$/.test(id) || !source) throw new Error(`bad resource line: ${line}`);
  const target = join(outDir, type, id);
  mkdirSync(dirname(target), { recursive: true });
  if (!render(type, source, target)) {
    const content = readSource(source, pageDir);
    let text = ['HTML', 'CSS', 'JS'].includes(type) ? content.toString('utf8') : null;
    if (type === 'HTML') text = expandIncludes(text, pageDir);
    writeFileSync(target, text !== null ? substitute(text) : content);
  }
  entries.push({ type, id });
}

const xml = ['<?xml version="1.0" encoding="UTF-8"?>', '<gresources>', '  <gresource prefix="/drayko">'];
for (const { type, id } of entries) {
  xml.push(`    <file alias="${type}/${id}">${type}/${id}</file>`);
}
xml.push('  </gresource>', '</gresources>', '');
writeFileSync(join(outDir, 'page.gresource.xml'), xml.join('\n'));
