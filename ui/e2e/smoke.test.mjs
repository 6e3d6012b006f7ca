import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startStaticServer } from './support/static-server.mjs';
import { launchBrowser, openPage } from './support/browser.mjs';

let server;
let browser;

before(async () => {
  server = await startStaticServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test('the built page loads with the fake host and no network', async () => {
  const { context, page, errors } = await openPage(browser, server.url, { fixtures: { answers: {} } });
  await page.waitForSelector('.app-container');
  assert.deepEqual(errors, []);
  await context.close();
});
