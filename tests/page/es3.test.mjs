// The page's script must run in the browser control of Windows XP and 7 (Internet Explorer 6
// to 8): it is linted as ECMAScript 3, with the later built-ins those engines lack forbidden.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { Linter } from 'eslint';
import { root } from './harness.mjs';

const missingInOldEngines = ['forEach', 'map', 'filter', 'reduce', 'reduceRight', 'some', 'every',
  'indexOf', 'lastIndexOf', 'trim', 'bind', 'keys', 'create', 'defineProperty', 'isArray', 'now',
  'textContent', 'classList', 'querySelector', 'querySelectorAll', 'getElementsByClassName']
  .map((property) => ({ property, message: 'missing in Internet Explorer 6 to 8' }));

const config = [{
  files: ['**/*.js'],
  languageOptions: {
    ecmaVersion: 3,
    sourceType: 'script',
    globals: { window: 'readonly', document: 'readonly', String: 'readonly', parseInt: 'readonly' },
  },
  rules: {
    'no-undef': 'error',
    'no-unused-vars': ['error', { args: 'none' }],
    'no-redeclare': 'error',
    'no-restricted-globals': ['error', 'JSON', 'localStorage', 'console'],
    'no-restricted-properties': ['error', ...missingInOldEngines],
    'no-restricted-syntax': ['error',
      { selector: 'MemberExpression[property.name="innerHTML"]', message: 'text from the program is never markup' },
      { selector: 'CallExpression[callee.property.name=/^(write|writeln|insertAdjacentHTML)$/]', message: 'no markup from strings' },
      { selector: 'CallExpression[callee.name=/^(eval|Function|setTimeout|setInterval|execScript)$/]', message: 'no code from strings' }],
  },
}];

const lint = (code) => new Linter({ configType: 'flat' }).verify(code, config, { filename: 'zwebapp.js' })
  .map((m) => `${m.line}:${m.column} ${m.message}`);

test('the page script is ECMAScript 3 and uses nothing that older engines lack', () => {
  const code = fs.readFileSync(path.join(root, 'src/ui/page/zwebapp.js'), 'utf8');
  assert.deepEqual(lint(code), []);
});

test('the catalogues the page loads are ECMAScript 3', () => {
  for (const language of ['zh', 'en']) {
    const code = fs.readFileSync(path.join(root, `src/text/texts_${language}.js`), 'utf8');
    assert.deepEqual(lint(code), [], language);
  }
});

test('the lint refuses later syntax and built-ins', () => {
  const later = [
    'var a = { b: 1, };',
    'var a = [1, 2];\na.forEach(function () {});',
    'var t = JSON.stringify(1);',
    'var o = { get x() { return 1; } };',
    'var o = {};\no.class = 1;',
    'let a = 1;',
    'var f = function () {};\nvar g = f.bind(null);',
    'document.body.innerHTML = "x";',
  ];
  for (const code of later) assert.notDeepEqual(lint(code), [], code);
});
