// The validators, utilities and password encryption, run in node against the page's own script
// files (the same tables run once more inside the real page in requests.test.mjs).
import assert from 'node:assert/strict';
import { constants, createPrivateKey, privateDecrypt } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';
import { describe, test } from 'node:test';
import { loadScripts } from './session.mjs';
import { validatorCases } from './validator-cases.mjs';
import { fileURLToPath } from 'node:url';

const scripts = loadScripts();

describe('validators and utilities', () => {
  for (const [expression, expected] of validatorCases) {
    test(expression, () => {
      assert.deepEqual(vm.runInContext(`(${expression})`, scripts), expected);
    });
  }
});

describe('packing-time warning', () => {
  // Runs checkPackDate with the clock at `now` and reports whether it warned.
  function warns(now, packing) {
    const RealDate = Date;
    class FixedDate extends RealDate {
      constructor(...args) {
        super(...(args.length ? args : [now.getTime()]));
      }
    }
    const shownTexts = [];
    const savedDate = scripts.Date;
    scripts.Date = FixedDate;
    scripts.disMsg = (text) => shownTexts.push(text);
    try {
      scripts.checkPackDate({ value: packing });
    } finally {
      scripts.Date = savedDate;
      delete scripts.disMsg;
    }
    return shownTexts.length > 0;
  }
  const cases = [
    ['13:00 next day, entered at 19:00 (18 h ahead)', new Date(2026, 5, 10, 19, 0), '2026-06-11 13:00', true],
    ['13:00 next day, entered at 10:00 (27 h ahead)', new Date(2026, 5, 10, 10, 0), '2026-06-11 13:00', false],
    ['14 h ahead at 08:00', new Date(2026, 5, 10, 8, 0), '2026-06-10 22:00', true],
    ['15:00 next day at 19:00 (20 h, after the limit)', new Date(2026, 5, 10, 19, 0), '2026-06-11 15:00', false],
    ['empty field', new Date(2026, 5, 10, 19, 0), '', false],
    ['unreadable field', new Date(2026, 5, 10, 19, 0), '2026-13-45 99:99', false],
  ];
  for (const [name, now, packing, expected] of cases) {
    test(name, () => assert.equal(warns(now, packing), expected));
  }
});

describe('password encryption', () => {
  const key = createPrivateKey(readFileSync(fileURLToPath(new URL('../../server/login/password_key.pem', import.meta.url))));
  const { n, e } = key.export({ format: 'jwk' });
  const hex = (b64) => Buffer.from(b64, 'base64url').toString('hex');
  const modulus = hex(n);
  const exponent = hex(e);

  // The little-endian bytes of each block, decrypted with the private key (raw RSA).
  function blockBytes(text) {
    return text.split(' ').map((block) => {
      const cipher = Buffer.from(block.padStart(256, '0'), 'hex');
      const plain = privateDecrypt({ key, padding: constants.RSA_NO_PADDING }, cipher);
      return Buffer.from(plain.subarray(2)).reverse();
    });
  }

  const encrypt = (text) => scripts.RSAUtil.encrypt(modulus, exponent, text);

  test('ten letters give one block of 4-digit groups holding the text reversed and zero-filled', () => {
    const text = encrypt('abcdefghij');
    assert.match(text, /^([0-9a-f]{4})+$/);
    const [bytes] = blockBytes(text);
    assert.equal(bytes.subarray(0, 10).toString('latin1'), 'jihgfedcba');
    assert.ok(bytes.subarray(10).every((b) => b === 0));
  });

  test('fifty Chinese characters give four blocks; the first holds the last 126 encoded characters reversed', () => {
    const password = '集装箱拖车报关'.repeat(8).slice(0, 50);
    const encoded = encodeURIComponent(password);
    assert.equal(encoded.length, 450);
    const text = encrypt(password);
    assert.equal(text.split(' ').length, 4);
    assert.doesNotMatch(text, /^ | $|  /);
    const blocks = blockBytes(text);
    assert.equal(blocks[0].toString('latin1'), [...encoded.slice(-126)].reverse().join(''));
    const all = Buffer.concat(blocks).toString('latin1').replace(/\0+$/, '');
    assert.equal([...all].reverse().join(''), encoded);
  });

  test('a space travels as %20, never as +', () => {
    const [bytes] = blockBytes(encrypt('a b'));
    assert.equal(bytes.toString('latin1').replace(/\0+$/, ''), 'b02%a');
  });

  test('the same text twice gives the same output', () => {
    assert.equal(encrypt('Abc 123!'), encrypt('Abc 123!'));
  });

  test('key replies: object, JSON text; unusable ones give nothing', () => {
    const reply = { rsaModulus: modulus, rsaPublicExponent: exponent };
    assert.equal(scripts.RSAUtil.encryptWithKeyReply(reply, 'x'), encrypt('x'));
    assert.equal(scripts.RSAUtil.encryptWithKeyReply(JSON.stringify(reply), 'x'), encrypt('x'));
    for (const bad of ['{', '"text"', null, {}, { rsaModulus: modulus }, { rsaModulus: '', rsaPublicExponent: '3' }]) {
      assert.equal(scripts.RSAUtil.encryptWithKeyReply(bad, 'x'), '', JSON.stringify(bad));
    }
    assert.equal(encrypt(''), '');
  });
});
