// Saves pictures of the page before a scan, while scanning and with results, in each language,
// for a person to look at: node screenshots.mjs [folder]   (default: build/page-screenshots)
import path from 'node:path';
import fs from 'node:fs';
import { launchBrowser, openPage, root, startServer } from './harness.mjs';

const folder = path.resolve(process.argv[2] || path.join(root, 'build/page-screenshots'));
fs.mkdirSync(folder, { recursive: true });
const server = await startServer();
const browser = await launchBrowser();
for (const language of ['zh', 'en']) {
  const view = await openPage(browser, server, { language });
  await view.notify('IsOnlyRead', '0');
  await view.notify('Lnk_Set', '1');
  await view.notify('LiOther_Btn', '1');
  await view.notify('Udisk_Version', '0908213', '');
  await view.notify('Udisk_UpData', '2');
  await view.page.screenshot({ path: path.join(folder, `page-${language}-start.png`) });
  await view.page.click('#OptionsSuper');
  await view.notify('Scan_Info', '1284|3|2|1');
  await view.page.mouse.move(390, 40);
  await view.page.screenshot({ path: path.join(folder, `page-${language}-scanning.png`) });
  await view.notify('Scan_Result', '5120|3|2|4|1|3');
  await view.notify('Udisk_UpData', '5');
  await view.page.mouse.move(0, 0);
  await view.page.screenshot({ path: path.join(folder, `page-${language}-results.png`) });
  await view.close();
}
await browser.close();
await server.close();
console.log(`screenshots in ${folder}`);
