// The runtime's files in the browser: a browser that kept the runtime of an
// earlier server in its cache runs the runtime of the server it talks to
// after an update (the runtime's URLs carry the version of its files); the
// runtime comes as one bundled module, and when the layout could not build
// the bundle the separate modules stand in and the log says why.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { startProgram, launchBrowser, openPage, control, binDir, freePort, phone } from './harness.mjs';
import { settled } from './visual.mjs';

const bundle = 'cgi/1579_unim/runtime.bundle.js';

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

    // The update: the same program with a runtime that marks the page (the
    // bundle, or the entry module where the layout built none).
    const entry = await fs.access(path.join(binDir, bundle)).then(() => bundle, () => 'cgi/1579_unim/runtime.js');
    const runtime = await fs.readFile(path.join(binDir, entry), 'utf8');
    const after = await startProgram({
      program: 'webui_demo', ini, port,
      files: { [entry]: `${runtime}\ndocument.documentElement.dataset.build = 'new';\n` },
    });
    await page.goto(after.url);
    await formShown();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.build), 'new');
    assert.equal((await after.stop()).code, 0);
  } finally {
    await browser.close();
  }
});

const layouts = [
  { name: 'the bundled runtime', files: {}, only: ['runtime.bundle.js'], log: '' },
  { name: 'the separate modules when the bundle is missing', files: { [bundle]: null },
    some: ['runtime.js', 'controls.js', 'ionic/components/ion-button.js'], log: 'runtime.bundle.js is missing' },
];

for (const layout of layouts) {
  test(`the sign-in works from ${layout.name}`, { timeout: 60000 }, async () => {
    const app = await startProgram({ program: 'webui_demo', files: layout.files });
    const browser = await launchBrowser();
    try {
      const scripts = [];
      const page = await openPage(browser, app.url, phone, {
        prepare: (context) => context.on('request', (r) => {
          if (r.resourceType() === 'script') scripts.push(new URL(r.url()).pathname.replace(/^\/unim\/v-\w+\//, ''));
        }),
      });
      await settled(page);
      const button = await control(page, 'BLogin').locator('ion-button').boundingBox();
      assert.ok(button.y >= 0 && button.y + button.height <= phone.height, 'the sign-in button is on the screen');
      await control(page, 'mPassword').locator('input').fill('1234');
      await control(page, 'BLogin').locator('ion-button').click();
      await page.waitForSelector('.wu-form.wu-top [data-name="Info"]');

      if (layout.only) assert.deepEqual(scripts, layout.only);
      for (const module of layout.some ?? []) assert.ok(scripts.includes(module), `${module} in ${scripts}`);
      const log = await fs.readFile(path.join(app.dir, 'webui_demo.log'), 'utf8').catch(() => '');
      if (layout.log) assert.match(log, new RegExp(layout.log));
      else assert.doesNotMatch(log, /runtime\.bundle\.js/);
    } finally {
      await browser.close();
      assert.equal((await app.stop()).code, 0);
    }
  });
}
