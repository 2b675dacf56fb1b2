// Shows the page in headless Chromium the way the Windows host shows it: files served by name
// without regard to case (as the program's resources are), and a host shim in place of the
// browser control's host. The shim is the one fake here: the real host is the Windows browser
// control, which cannot run on this machine. Like the host, it records every click that
// reaches the document with the clicked element's id, zparam1 and zparam2, and calls the
// function that body's zcore attribute names with three strings.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The manual is made from README.md at build time; the tests make it the same way.
const manualFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'noxwatch-manual-'));
execFileSync('python3', [path.join(root, 'cmake/make_manual.py'), path.join(root, 'README.md'),
  path.join(manualFolder, 'manual.htm')]);
process.on('exit', () => fs.rmSync(manualFolder, { recursive: true, force: true }));
const folders = [path.join(root, 'src/ui/page'), path.join(root, 'src/text'), path.join(root, 'data/page'), manualFolder];
const types = {
  '.htm': 'text/html', '.js': 'application/javascript', '.css': 'text/css',
  '.png': 'image/png', '.gif': 'image/gif',
};

export const commandIds = [
  'Btn_Open_UDisk', 'Btn_Stop_Scan', 'Btn_Start_Scan', 'Btn_USB_Status', 'Btn_Lnk_Set', 'Btn_LogSee',
];

function findPageFile(name) {
  for (const folder of folders) {
    const match = fs.readdirSync(folder).find((f) => f.toLowerCase() === name.toLowerCase());
    if (match) return path.join(folder, match);
  }
  return null;
}

// A server on 127.0.0.1 that serves the page's files and one probe page for a configured frame
// address, and remembers every path asked for.
export async function startServer() {
  const requests = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname.slice(1));
    requests.push(name);
    if (name === 'notice-probe') {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<html><body>notice</body></html>');
      return;
    }
    const file = name.includes('/') ? null : findPageFile(name);
    if (!file) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'content-type': types[path.extname(file).toLowerCase()] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}/`;
  return { base, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

function hostShim() {
  window.__host = { clicks: [] };
  (window.__addEventListener || EventTarget.prototype.addEventListener).call(document, 'click', (event) => {
    const element = event.target;
    if (!element || !element.id) return;
    window.__host.clicks.push({
      id: element.id,
      tag: element.tagName,
      zparam1: element.getAttribute('zparam1'),
      zparam2: element.getAttribute('zparam2'),
    });
  }, false);
}

// The event model of Internet Explorer 6 to 8 in the page's own world: attachEvent, no
// addEventListener, no preventDefault (returnValue cancels). The host shim keeps its own
// reference to the standard addEventListener.
function oldEventModel() {
  const add = EventTarget.prototype.addEventListener;
  window.__addEventListener = add;
  delete EventTarget.prototype.addEventListener;
  delete Event.prototype.preventDefault;
  EventTarget.prototype.attachEvent = function attachEvent(name, handler) {
    add.call(this, name.slice(2), (event) => {
      window.event = event;
      handler.call(window, event);
    }, false);
    return true;
  };
}

// The page's texts in one language ('zh', 'en'), read from the catalogue file the page loads.
export function catalogue(language) {
  const context = {};
  vm.runInNewContext(fs.readFileSync(path.join(root, `src/text/texts_${language}.js`), 'utf8'), context);
  return context[`ZTexts_${language}`];
}

// Opens the page in a fresh context; records script errors and dialogs. With oldEvents, the
// page sees only the event model of Internet Explorer 6 to 8. The language, when given, is the
// address's fragment, as the program's hosts pass it.
export async function openPage(browser, server, { oldEvents = false, language = '' } = {}) {
  const context = await browser.newContext({ viewport: { width: 468, height: 275 } });
  const page = await context.newPage();
  const errors = [];
  const dialogs = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
  if (oldEvents) await page.addInitScript(oldEventModel);
  await page.addInitScript(hostShim);
  await page.goto(server.base + 'main.htm' + (language ? '#' + language : ''), { waitUntil: 'load' });
  return {
    page,
    errors,
    dialogs,
    close: () => context.close(),
    // The program's call into the page: the function body's zcore names, with three strings.
    notify: (sub, value, param = '0') => page.evaluate(([s, v, p]) => {
      const name = document.body.getAttribute('zcore');
      return window[name](s, v, p);
    }, [sub, value, param]),
    // The clicks the program's dispatcher would act on, in order; clears the record.
    takeCommands: () => page.evaluate((ids) => {
      const taken = window.__host.clicks.filter((c) => ids.includes(c.id));
      window.__host.clicks = [];
      return taken;
    }, commandIds),
    text: (id) => page.evaluate((i) => document.getElementById(i).textContent, id),
    shown: (id) => page.isVisible('#' + id),
  };
}
