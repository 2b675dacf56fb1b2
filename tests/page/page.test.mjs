// The page in a real browser engine: what each notification from the program does to it, and
// which commands its controls send back.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, beforeEach, afterEach, test } from 'node:test';
import { commandIds, launchBrowser, openPage, root, startServer } from './harness.mjs';

let server;
let browser;
let view;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
  await server.close();
});
beforeEach(async () => {
  view = await openPage(browser, server);
});
afterEach(async () => {
  assert.deepEqual(view.errors, [], 'script errors on the page');
  assert.deepEqual(view.dialogs, [], 'dialogs opened by the page');
  await view.close();
});

const command = (id, zparam1 = '') => ({ id, tag: 'INPUT', zparam1, zparam2: '' });
const scanState = (page) => page.evaluate(() => ({
  button: document.getElementById('BtnScan').textContent,
  disabled: ['ScanAll', 'OptionsSuper', 'LnkSet', 'ReadSet'].map((id) => document.getElementById(id).disabled),
}));
const counters = (page, ids) => page.evaluate((list) => list.map((id) => document.getElementById(id).textContent), ids);
const running = ['ScanFileTotal', 'ScanVirusCount', 'ScanDelCount', 'ScanFixCount'];
const results = ['ResFileTotal', 'ResVirusCount', 'ResVirusHigh', 'ResDelCount', 'ResFixCount', 'ResImmuneCount'];
const idle = { button: '开始扫描', disabled: [false, false, false, false] };
const busy = { button: '停止扫描', disabled: [true, true, true, true] };

test('the page declares its script entry, the six command inputs and its controls', async () => {
  const bytes = fs.readFileSync(path.join(root, 'src/ui/page/main.htm'));
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'UTF-8 byte-order mark');
  const page = view.page;
  assert.equal(await page.getAttribute('body', 'zcore'), 'OnZWebApp');
  for (const id of commandIds) {
    const input = await page.evaluate((i) => {
      const e = document.querySelector('input#' + i);
      return e && { type: e.type, z1: e.getAttribute('zparam1'), z2: e.getAttribute('zparam2'), shown: e.offsetWidth > 0 };
    }, id);
    assert.deepEqual(input, { type: 'hidden', z1: '', z2: '', shown: false }, id);
  }
  const texts = await page.evaluate(() => ({
    scan: document.getElementById('BtnScan').textContent,
    open: document.getElementById('BtnOpen').textContent,
    boxes: ['ScanAll', 'OptionsSuper', 'LnkSet', 'ReadSet'].map((id) => document.querySelector(`label[for=${id}]`).textContent),
    log: document.querySelector('#LiOtherBtn > span#Btn_LogSee').textContent,
    runningIn: [...document.querySelectorAll('#TabScanInfo td')].map((e) => e.id),
    resultsIn: [...document.querySelectorAll('#TabScanRes td')].map((e) => e.id).sort(),
    frames: [...document.querySelectorAll('iframe')].map((f) => [f.id, f.contentWindow.location.href]),
  }));
  assert.deepEqual(texts, {
    scan: '开始扫描',
    open: '安全打开U盘',
    boxes: ['全盘扫描', '启用高级选项', '创建U盘快捷方式', '开启U盘写保护'],
    log: '查看日志',
    runningIn: running,
    resultsIn: [...results].sort(),
    frames: [['UrlLoad', 'about:blank'], ['UrlCfg', 'about:blank'], ['ManualFrame', 'about:blank']],
  });
  assert.deepEqual(await scanState(page), idle);
  assert.equal(await view.shown('TextNotice'), true);
  assert.equal(await view.shown('ScanRunning'), false);
  assert.equal(await view.shown('ScanDone'), false);
  assert.equal(await view.shown('LnkSet'), false, 'advanced options start hidden');
  assert.equal(await view.shown('LiOtherBtn'), false, 'the log button waits for the program');
});

for (const [scanAll, readOnly, mode] of [[false, false, '0'], [true, false, '1'], [false, true, '2'], [true, true, '3']]) {
  test(`the scan button sends ScanMode ${mode} (scan all ${scanAll}, write protection ${readOnly})`, async () => {
    const page = view.page;
    await page.click('#OptionsSuper');
    if (scanAll) await page.click('#ScanAll');
    if (readOnly) await page.click('#ReadSet');
    await view.takeCommands();
    await page.click('#BtnScan');
    assert.deepEqual(await view.takeCommands(), [command('Btn_Start_Scan', mode)]);
    assert.deepEqual(await scanState(page), idle, 'the program, not the click, switches the view');
  });
}

test('the boxes send their state, the open and log buttons their own ids', async () => {
  const page = view.page;
  await page.click('#OptionsSuper');
  assert.equal(await view.shown('LnkSet'), true);
  assert.equal(await view.shown('ReadSet'), true);
  await page.click('#ReadSet');
  await page.click('#ReadSet');
  await page.click('label[for=LnkSet]');
  await page.click('#LnkSet');
  await page.click('#ScanAll');
  await page.click('#BtnOpen');
  await view.notify('LiOther_Btn', '1');
  await page.click('#LiOtherBtn > span');
  assert.deepEqual(await view.takeCommands(), [
    command('Btn_USB_Status', '1'), command('Btn_USB_Status', '0'),
    command('Btn_Lnk_Set', '1'), command('Btn_Lnk_Set', '0'),
    command('Btn_Open_UDisk'),
    { id: 'Btn_LogSee', tag: 'SPAN', zparam1: null, zparam2: null },
  ]);
  await page.click('#OptionsSuper');
  assert.equal(await view.shown('ReadSet'), false);
});

test('with only the old event model (attachEvent), the controls work the same', async () => {
  await view.close();
  view = await openPage(browser, server, { oldEvents: true });
  const page = view.page;
  assert.deepEqual(await page.evaluate(() => [typeof document.addEventListener, typeof Event.prototype.preventDefault]),
    ['undefined', 'undefined']);
  await page.click('#OptionsSuper');
  await page.click('#ReadSet');
  await page.click('#BtnScan');
  await view.notify('Scan_Info', '1|0|0|0');
  await page.click('#BtnScan');
  const url = page.url();
  await page.click('#UpData');
  assert.equal(page.url(), url);
  assert.deepEqual(await view.takeCommands(), [
    command('Btn_USB_Status', '1'), command('Btn_Start_Scan', '2'), command('Btn_Stop_Scan'),
  ]);
});

test('Scan_Info shows the scanning view, the button then stops, Scan_Result shows the results', async () => {
  const page = view.page;
  await view.notify('Scan_Info', '120|5|3|1');
  assert.deepEqual(await counters(page, running), ['120', '5', '3', '1']);
  assert.deepEqual(await scanState(page), busy);
  assert.equal(await view.shown('ScanRunning'), true);
  assert.equal(await view.shown('TextNotice'), false);
  assert.equal(await view.shown('Loading'), true);

  await page.click('#BtnScan');
  await page.click('#BtnOpen');
  assert.deepEqual(await view.takeCommands(), [command('Btn_Stop_Scan')], 'open does nothing while scanning');

  await view.notify('Scan_Info', '480|6|4|2|extra');
  assert.deepEqual(await counters(page, running), ['480', '6', '4', '2']);

  await view.notify('Scan_Result', '120|3|2|3|1|2');
  assert.deepEqual(await counters(page, results), ['120', '3', '2', '3', '1', '2']);
  assert.deepEqual(await counters(page, running), ['0', '0', '0', '0']);
  assert.deepEqual(await scanState(page), idle);
  assert.equal(await view.shown('ScanDone'), true);
  assert.equal(await view.shown('ScanRunning'), false);

  await page.click('#BtnScan');
  await page.click('#BtnOpen');
  assert.deepEqual(await view.takeCommands(), [command('Btn_Start_Scan', '0'), command('Btn_Open_UDisk')]);
});

test('Scan_Info with fewer than 4 fields and Scan_Result with fewer than 6 change nothing', async () => {
  const page = view.page;
  for (const text of ['', '7', '7|8|9']) {
    await view.notify('Scan_Info', text);
    assert.deepEqual(await scanState(page), idle, text);
    assert.deepEqual(await counters(page, running), ['0', '0', '0', '0'], text);
    assert.equal(await view.shown('TextNotice'), true, text);
  }
  await view.notify('Scan_Info', '7|8|9|10');
  for (const text of ['', '1|2|3|4|5']) {
    await view.notify('Scan_Result', text);
    assert.deepEqual(await scanState(page), busy, text);
    assert.deepEqual(await counters(page, running), ['7', '8', '9', '10'], text);
    assert.deepEqual(await counters(page, results), ['0', '0', '0', '0', '0', '0'], text);
  }
});

test('the state notifications tick the boxes, show the log button, the version and the update link', async () => {
  const page = view.page;
  const boxes = () => page.evaluate(() => [document.getElementById('ReadSet').checked, document.getElementById('LnkSet').checked]);
  const cases = [
    ['IsOnlyRead', '1', [true, false]], ['Lnk_Set', '1', [true, true]], ['IsOnlyRead', '0', [false, true]],
    ['IsOnlyRead', 'x', [false, true]], ['Lnk_Set', '0', [false, false]], ['Lnk_Set', '', [false, false]],
  ];
  for (const [sub, value, expected] of cases) {
    await view.notify(sub, value);
    assert.deepEqual(await boxes(), expected, `${sub} ${value}`);
  }
  assert.deepEqual(await view.takeCommands(), [], 'the program setting a box sends nothing back');

  for (const [value, shown] of [['1', true], ['0', false], ['1', true], ['2', true]]) {
    await view.notify('LiOther_Btn', value);
    assert.equal(await view.shown('LiOtherBtn'), shown, value);
  }

  await view.notify('Udisk_Version', '0908213', '');
  assert.equal(await view.text('Version'), '0908213');
  await view.notify('Udisk_Version', '0908214');
  assert.equal(await view.text('Version'), '0908214');

  const link = () => page.evaluate(() => [document.getElementById('UpData').textContent, document.getElementById('UpData').title]);
  const states = [
    ['正在检查升级版本..', '正在检测U盘专杀最新版本,请稍候...'],
    ['正在升级请稍候...', '正在下载U盘专杀最新版本,请稍候...'],
    ['当前为最新版本', '当前为最新版本,有什么好的建议意见,给我们反馈,谢谢!'],
    ['检测失败,请检查网络', '当前网络阻塞,建议到官方网站下载最新版本!'],
    ['当前版本不是最新版', '为了能更快的帮您解决病毒问题,建议更新为最新版本!'],
    ['请到官方下载最新版', '由于某些软件导致不能正常更新,请上官方网站下载最新版本!'],
  ];
  for (const value of [3, 0, 5, 1, 4, 2]) {
    await view.notify('Udisk_UpData', String(value));
    assert.deepEqual(await link(), states[value], String(value));
  }
  for (const value of ['6', '', '-1', 'toString', '2 ']) {
    await view.notify('Udisk_UpData', value);
    assert.deepEqual(await link(), states[2], `unknown state ${JSON.stringify(value)}`);
  }
  const url = page.url();
  await page.click('#UpData');
  assert.equal(page.url(), url, 'a link without an address goes nowhere');
  for (const id of ['LinkHome', 'LinkForum']) {
    assert.equal(await view.shown(id), false, `${id} has no address and is not shown`);
  }
  assert.equal(await view.shown('LinkHelp'), true, 'help has the program\'s own manual');
});

// The manual as the build makes it from README.md: its first heading, read from README.md.
const manualHeading = () => {
  const line = fs.readFileSync(path.join(root, 'README.md'), 'utf8').split('\n').find((l) => /^# /.test(l));
  return line.slice(2).trim();
};

for (const oldEvents of [false, true]) {
  test(`help shows the manual over the page and back returns to the page as it was${oldEvents ? ' (attachEvent)' : ''}`,
    async () => {
      await view.close();
      view = await openPage(browser, server, { oldEvents });
      const page = view.page;
      await view.notify('Udisk_Version', '0908213');
      await view.notify('Scan_Result', '7|1|0|1|2|1');
      assert.equal(await view.shown('Manual'), false, 'the manual starts hidden');
      const url = page.url();
      const asked = () => server.requests.slice(requestsBefore).filter((r) => r === 'manual.htm').length;
      const requestsBefore = server.requests.length;
      await page.click('#LinkHelp');
      assert.equal(page.url(), url, 'the page itself stays where it is');
      assert.equal(await view.shown('Manual'), true);
      const onTop = () => page.evaluate(() => {
        const box = document.getElementById('BtnScan').getBoundingClientRect();
        const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return top.id === 'BtnScan' ? 'page' : top.closest('#Manual') && 'manual';
      });
      assert.equal(await onTop(), 'manual', 'the manual covers the page');
      const manual = page.frameLocator('#ManualFrame');
      assert.equal(await manual.locator('h1').first().textContent(), manualHeading());
      assert.equal(await manual.locator('#the-window').count(), 1, 'the README\'s sections are there');
      assert.equal(asked(), 1);
      assert.equal(await view.text('ManualBack'), '返回');
      await page.click('#ManualBack');
      assert.equal(await view.shown('Manual'), false);
      assert.equal(await onTop(), 'page');
      assert.deepEqual(await counters(page, results), ['7', '1', '0', '1', '2', '1'], 'the results are still shown');
      assert.equal(await view.text('Version'), '0908213');
      // Open again: shown at once, from the copy already loaded.
      await page.click('#LinkHelp');
      assert.equal(await view.shown('Manual'), true);
      assert.equal(asked(), 1);
      assert.deepEqual(await view.takeCommands(), [], 'help and back send the program no command');
    });
}

test('the notices leave the frames blank and fetch nothing unless an address is configured', async () => {
  const page = view.page;
  for (const sub of ['Run_Install', 'Sys_Install', 'Delphi_Virus']) await view.notify(sub, '0');
  const frames = () => page.evaluate(() => [...document.querySelectorAll('iframe')].map((f) => f.getAttribute('src')));
  assert.deepEqual(await frames(), ['about:blank', 'about:blank', 'about:blank']);
  const pageFiles = ['main.htm', 'css.css', 'zwebapp.js', 'texts_zh.js', 'texts_en.js', 'bg.png', 'button_main.png',
    'button_normal.png', 'loading.gif', 'manual.htm'];
  // favicon.ico is the browser's own request, not the page's.
  const others = [...new Set(server.requests)].filter((r) => !pageFiles.includes(r) && !r.startsWith('button_'));
  assert.deepEqual(others.filter((r) => r !== 'favicon.ico'), []);

  await page.evaluate((address) => { ZWebApp.Addresses.DelphiVirus = address; }, server.base + 'notice-probe');
  await view.notify('Delphi_Virus', '0');
  await page.waitForFunction(() => document.getElementById('UrlCfg').contentWindow.location.href.endsWith('/notice-probe'));
  assert.deepEqual(await frames(), ['about:blank', server.base + 'notice-probe', 'about:blank']);
});

test('hostile text from the program shows as text and runs nothing', async () => {
  const page = view.page;
  const names = [
    'E:\\a"b\'c.exe',
    'E:\\</script><script>window.__ran = 1<\/script>.exe',
    'E:\\<img src=x onerror="window.__ran = 1">.exe',
    'E:\\x\u2028y\u2029z\u0000.exe',
    '&lt;b&gt; &amp; <b>bold</b>',
    '"); window.__ran = 1; ("',
  ];
  for (const name of names) {
    await view.notify('Scan_Info', `${name}|1|0|0`);
    await view.notify('Udisk_Version', name);
    assert.equal(await view.text('ScanFileTotal'), name);
    assert.equal(await view.text('Version'), name);
    await view.notify('Scan_Result', `${name}|1|0|1|0|${name}`);
    assert.equal(await view.text('ResFileTotal'), name);
    assert.equal(await view.text('ResImmuneCount'), name);
  }
  const page_state = await page.evaluate(() => ({
    ran: window.__ran,
    images: document.images.length,
    scripts: document.scripts.length,
    bold: document.getElementsByTagName('b').length,
    childElements: ['ScanFileTotal', 'Version', 'ResFileTotal', 'ResImmuneCount'].map((id) => document.getElementById(id).children.length),
  }));
  assert.deepEqual(page_state, { ran: undefined, images: 1, scripts: 3, bold: 0, childElements: [0, 0, 0, 0] });
  assert.ok(!server.requests.includes('x'), 'no image was made from a name');
});

test('every view fits the 468 x 275 window in 12 px text', async () => {
  const page = view.page;
  await page.click('#OptionsSuper');
  await view.notify('LiOther_Btn', '1');
  await view.notify('Udisk_Version', '0908213');
  await view.notify('Udisk_UpData', '5');
  const fits = () => page.evaluate(() => {
    const inside = (inner, outer) => inner.left >= outer.left && inner.right <= outer.right
      && inner.top >= outer.top && inner.bottom <= outer.bottom;
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    const window = { left: 0, top: 0, right: 468, bottom: 275 };
    const status = box('Status');
    const style = getComputedStyle(document.body);
    const visible = (id) => document.getElementById(id).offsetWidth > 0;
    return {
      body: [style.width, style.height, style.fontSize],
      scroll: [document.documentElement.scrollWidth <= 468, document.documentElement.scrollHeight <= 275],
      controls: ['BtnScan', 'BtnOpen', 'ReadSet', 'LnkSet', 'Version', 'UpData', 'LinkHelp', 'LiOtherBtn']
        .filter((id) => !inside(box(id), window)),
      status: ['TextNotice', 'TabScanInfo', 'TabScanRes'].filter((id) => visible(id) && !inside(box(id), status)),
      footer: box('FooterLeft').right <= box('FooterRight').left,
    };
  });
  const good = { body: ['468px', '275px', '12px'], scroll: [true, true], controls: [], status: [], footer: true };
  assert.deepEqual(await fits(), good, 'before a scan');
  await view.notify('Scan_Info', '4294967295|2147483647|2147483647|2147483647');
  assert.deepEqual(await fits(), good, 'scanning');
  await view.notify('Scan_Result', '2147483647|2147483647|2147483647|2147483647|2147483647|2147483647');
  assert.deepEqual(await fits(), good, 'results');
});
