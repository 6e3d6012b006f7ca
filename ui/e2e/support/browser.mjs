// Chromium from the system package, driven headless with every request that
// is not to the loopback server aborted.
import { chromium } from 'playwright-core';
import { existsSync, readFileSync } from 'node:fs';

const CHROMIUM = process.env.VELMORA_CHROMIUM || '/usr/bin/chromium';
const FAKE_HOST = readFileSync(new URL('./fake-host.js', import.meta.url), 'utf8');
const ANSWER_LOG = readFileSync(new URL('./answer-log.js', import.meta.url), 'utf8');

export async function launchBrowser() {
  if (!existsSync(CHROMIUM)) {
    throw new Error(`Chromium not found at ${CHROMIUM}: install it with "apt-get install chromium"`);
  }
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-sync',
      '--disable-quic',
    ],
  });
}

// A fresh context (own storage) per test. `fixtures` null means no host:
// the page falls back to its built-in samples.
export async function openPage(browser, baseUrl, { fixtures = null, storage = null } = {}) {
  const context = await browser.newContext({
    locale: 'en-US',
    timezoneId: 'UTC',
    viewport: { width: 1280, height: 840 },
    acceptDownloads: true,
  });
  const blocked = [];
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.hostname === '127.0.0.1') return route.continue();
    blocked.push(url.href);
    return route.abort();
  });
  if (storage) {
    await context.addInitScript((entries) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, storage);
  }
  if (fixtures) {
    await context.addInitScript({ content: FAKE_HOST.replace('__FIXTURES__', JSON.stringify(fixtures)) });
    await context.addInitScript({ content: ANSWER_LOG });
  }
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(baseUrl + '/');
  return { context, page, errors, blocked };
}
