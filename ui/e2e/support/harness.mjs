// One browser and one static server per test file; a fresh context per test.
import { after, before } from 'node:test';
import { mkdirSync } from 'node:fs';
import { startStaticServer } from './static-server.mjs';
import { launchBrowser, openPage } from './browser.mjs';
import { EVENT_RECORDS, answerFaults, shapeFaults } from '../../src/test/recordShapes.js';

export const OUT_DIR = new URL('../out/', import.meta.url).pathname;
// The page as React drew it: the frame written into index.html at build time has the same classes
// but is inert, and a key pressed or a click made on it before the first render goes nowhere.
export const LIVE_PAGE = '.app-container:not([data-shell])';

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
    holdAnswersToRecords(session);
    await session.page.waitForSelector(LIVE_PAGE);
    return session;
  };
  return rig;
}

// Closing a page with the fake host fails when an answer or event it was given lacks a key of the
// back end's record, or has one the record lacks: a fixture must look like what the window sends.
function holdAnswersToRecords(session) {
  const close = session.context.close.bind(session.context);
  let checked = false;
  session.context.close = async (...rest) => {
    const seen = checked ? [] : await session.page.evaluate(() => window.__answersSeen ?? []).catch(() => []);
    checked = true;
    await close(...rest);
    const faults = seen.flatMap(([kind, name, value]) =>
      kind === 'answer' ? answerFaults(name, value) : EVENT_RECORDS[name] ? shapeFaults(EVENT_RECORDS[name], value, name) : [],
    );
    if (faults.length > 0) throw new Error(`answers unlike the back end's records:\n${[...new Set(faults)].join('\n')}`);
  };
}

export const headerTitle = (page) => page.textContent('.header-title');
export const headerSubtitle = (page) =>
  page.$eval('.header', (h) => h.querySelector('.header-subtitle')?.textContent ?? null);
