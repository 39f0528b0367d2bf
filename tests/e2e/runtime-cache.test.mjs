// A browser that kept the runtime of an earlier server in its cache runs the
// runtime of the server it talks to after an update: the runtime's URLs
// carry the version of its files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { startProgram, launchBrowser, binDir, freePort, phone } from './harness.mjs';

test('after an update the page runs the new runtime, not the cached one', { timeout: 60000 }, async () => {
  const port = await freePort();
  const ini = () => `[POS Setting]\nPort=${port}\n`;
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: phone, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const formShown = () => page.waitForSelector('.wu-form.wu-top', { timeout: 15000 });
  try {
    const before = await startProgram({ program: 'webui_demo', ini, port });
    await page.goto(before.url);
    await formShown();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.build), undefined);
    assert.equal((await before.stop()).code, 0);

    // The update: the same program with a runtime that marks the page.
    const runtime = await fs.readFile(path.join(binDir, 'cgi', '1579_unim', 'runtime.js'), 'utf8');
    const after = await startProgram({
      program: 'webui_demo', ini, port,
      files: { 'cgi/1579_unim/runtime.js': `${runtime}\ndocument.documentElement.dataset.build = 'new';\n` },
    });
    await page.goto(after.url);
    await formShown();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.build), 'new');
    assert.equal((await after.stop()).code, 0);
  } finally {
    await browser.close();
  }
});
