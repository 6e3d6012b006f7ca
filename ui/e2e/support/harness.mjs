// One browser and one static server per test file; a fresh context per test.
import { after, before } from 'node:test';
import { mkdirSync } from 'node:fs';
import { startStaticServer } from './static-server.mjs';
import { launchBrowser, openPage } from './browser.mjs';

export const OUT_DIR = new URL('../out/', import.meta.url).pathname;

export function useBrowser() {
  const rig = { server: null, browser: null };
  before(async () => {
    mkdirSync(OUT_DIR, { recursive: true });
    rig.server = await startStaticServer();
    rig.browser = await launchBrowser();
  });
  after(async () => {
    await rig.browser?.close();
    await rig.server?.close();
  });
  rig.open = async (options) => {
    const session = await openPage(rig.browser, rig.server.url, options);
    await session.page.waitForSelector('.app-container');
    return session;
  };
  return rig;
}

export const headerTitle = (page) => page.textContent('.header-title');
export const headerSubtitle = (page) =>
  page.$eval('.header', (h) => h.querySelector('.header-subtitle')?.textContent ?? null);
