// Reads back a downloaded .xlsx workbook as a spreadsheet program would: `file` must know it as
// one, and the first sheet's cells come out row by row with shared strings resolved.
import { execFileSync } from 'node:child_process';

function unzipped(path, member) {
  return execFileSync('unzip', ['-p', path, member], { encoding: 'utf8' });
}

function xmlText(text) {
  return text.replace(/&(lt|gt|quot|apos|amp|#(\d+)|#x([0-9a-fA-F]+));/g, (whole, name, decimal, hex) => {
    if (decimal) return String.fromCodePoint(Number(decimal));
    if (hex) return String.fromCodePoint(parseInt(hex, 16));
    return { lt: '<', gt: '>', quot: '"', apos: "'", amp: '&' }[name];
  });
}

// The text of the <t> runs of one string item, joined.
function runs(item) {
  return [...item.matchAll(/<t(?:\s[^>]*)?>([\s\S]*?)<\/t>/g)].map(([, text]) => xmlText(text)).join('');
}

function columnIndex(reference) {
  const letters = /^[A-Z]+/.exec(reference)[0];
  return [...letters].reduce((index, letter) => index * 26 + letter.charCodeAt(0) - 64, 0) - 1;
}

export function fileKind(path) {
  return execFileSync('file', ['-b', path], { encoding: 'utf8' }).trim();
}

export function sheetRows(path) {
  const members = execFileSync('unzip', ['-Z1', path], { encoding: 'utf8' }).split('\n');
  const shared = members.includes('xl/sharedStrings.xml')
    ? [...unzipped(path, 'xl/sharedStrings.xml').matchAll(/<si>([\s\S]*?)<\/si>/g)].map(([, item]) => runs(item))
    : [];
  const rows = [];
  for (const [, cells] of unzipped(path, 'xl/worksheets/sheet1.xml').matchAll(/<row\b[^>]*>([\s\S]*?)<\/row>/g)) {
    const row = [];
    for (const [, attributes, content] of cells.matchAll(/<c\b([^>]*?)(?:\/>|>([\s\S]*?)<\/c>)/g)) {
      const reference = /\br="([A-Z]+\d+)"/.exec(attributes)[1];
      const type = /\bt="([^"]+)"/.exec(attributes)?.[1];
      const value = /<v>([\s\S]*?)<\/v>/.exec(content ?? '')?.[1];
      let text = '';
      if (type === 's') text = shared[Number(value)];
      else if (type === 'inlineStr') text = runs(content);
      else if (value !== undefined) text = xmlText(value);
      row[columnIndex(reference)] = text;
    }
    rows.push(Array.from(row, (cell) => cell ?? ''));
  }
  return rows;
}
