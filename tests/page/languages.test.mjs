// The page in each language, as the hosts open it (#zh, #en): every text it shows comes from
// that language's catalogue, none is left out, the English page holds no Chinese, and no text
// runs outside its box in any view. A screenshot of each view and language is kept for a person
// to look at (PAGE_SCREENSHOTS, default build/page/test-results/screenshots).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { catalogue, launchBrowser, openPage, root, startServer } from './harness.mjs';

const shots = path.resolve(process.env.PAGE_SCREENSHOTS || path.join(root, 'build/page/test-results/screenshots'));
const chinese = /[\u3000-\u9fff\uff00-\uffef]/;
// Texts that the program puts in rather than the catalogue: counters and the build.
const programData = /^[0-9]+$/;

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  fs.mkdirSync(shots, { recursive: true });
});
after(async () => {
  await browser.close();
  await server.close();
});

// What the page shows now: its visible texts, the titles, and every text line whose box leaves
// the window, the status panel (for the panel's texts) or its button (for a button's text).
const look = (page) => page.evaluate(() => {
  const inside = (inner, outer) => inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5
    && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
  const windowBox = { left: 0, top: 0, right: 468, bottom: 275 };
  const texts = [];
  const outside = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.nodeValue.trim();
    if (!text) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0);
    if (rects.length === 0) continue;
    texts.push(text);
    const element = node.parentElement;
    const holders = [windowBox];
    for (const selector of ['#Status', '.btn', '#FooterLeft li', '#FooterRight li']) {
      const holder = element.closest(selector);
      if (holder) holders.push(holder.getBoundingClientRect());
    }
    if (!rects.every((r) => holders.every((h) => inside(r, h)))) outside.push(text);
  }
  const left = document.getElementById('FooterLeft').getBoundingClientRect();
  const right = document.getElementById('FooterRight').getBoundingClientRect();
  return {
    texts,
    titles: [document.title, document.getElementById('UpData').title],
    outside,
    footerOverlap: right.width > 0 && left.right > right.left,
    scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
  };
});

for (const language of ['zh', 'en']) {
  test(`the page in ${language}: every text from its catalogue, none missing, none outside its box`, async () => {
    const texts = catalogue(language);
    const view = await openPage(browser, server, { language });
    const page = view.page;
    const seen = new Set();
    const check = async (name) => {
      const now = await look(page);
      assert.deepEqual(now.outside, [], `${name}: texts outside their boxes`);
      assert.equal(now.footerOverlap, false, `${name}: the footer's two lists overlap`);
      assert.deepEqual(now.scroll, [468, 275], `${name}: the page scrolls`);
      for (const text of [...now.texts, ...now.titles]) {
        if (language === 'en') assert.doesNotMatch(text, chinese, `${name}: Chinese on the English page`);
        if (!programData.test(text)) seen.add(text);
      }
    };
    // Every element that names a text shows it, the hidden ones included.
    const named = await page.evaluate(() => [...document.querySelectorAll('[ztext]')]
      .map((e) => [e.getAttribute('ztext'), e.innerText === undefined ? e.textContent : e.textContent]));
    for (const [key, shown] of named) assert.equal(shown, texts[key].replace(/\n/g, ''), key);

    await view.notify('IsOnlyRead', '0');
    await view.notify('Lnk_Set', '1');
    await view.notify('LiOther_Btn', '1');
    await view.notify('Udisk_Version', '0908213', '');
    await page.click('#OptionsSuper');
    for (const state of ['0', '1', '2', '3', '4', '5']) {
      await view.notify('Udisk_UpData', state);
      await check(`before a scan, update state ${state}`);
      if (state === '2') await page.screenshot({ path: path.join(shots, `page-${language}-start.png`) });
    }
    await view.notify('Scan_Info', '4294967295|2147483647|2147483647|2147483647');
    await check('scanning');
    await page.screenshot({ path: path.join(shots, `page-${language}-scanning.png`) });
    await view.notify('Scan_Result', '2147483647|2147483647|2147483647|2147483647|2147483647|2147483647');
    await check('results');
    await page.screenshot({ path: path.join(shots, `page-${language}-results.png`) });
    await page.click('#LinkHelp');
    await page.frameLocator('#ManualFrame').locator('h1').first().waitFor();
    await check('the manual');
    await page.screenshot({ path: path.join(shots, `page-${language}-manual.png`) });
    await page.click('#ManualBack');

    // Every text of the page's part of the catalogue was seen, but the footer's links, which
    // show only with an address configured (none is); help always shows, for the manual.
    const hiddenLinks = ['page.home', 'page.feedback'];
    const expected = Object.keys(texts).filter((key) => key.startsWith('page.') && !hiddenLinks.includes(key))
      .flatMap((key) => texts[key].split('\n').map((line) => line.trim()).filter(Boolean));
    assert.deepEqual(expected.filter((line) => !seen.has(line)), [], 'catalogue texts never shown');
    const catalogueLines = new Set(Object.values(texts).flatMap((t) => t.split('\n').map((line) => line.trim())));
    assert.deepEqual([...seen].filter((text) => !catalogueLines.has(text)), [], 'texts not from the catalogue');
    assert.deepEqual(view.errors, []);
    await view.close();
  });
}

test('without a language in the address the page is Chinese, as it always was', async () => {
  const view = await openPage(browser, server);
  const shown = await view.page.evaluate(() => [document.title, document.getElementById('BtnScan').textContent]);
  assert.deepEqual(shown, [catalogue('zh')['page.title'], catalogue('zh')['page.start']]);
  await view.close();
});
