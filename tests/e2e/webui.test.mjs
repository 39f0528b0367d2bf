// The UI framework in a real browser, on its demo application: rendering on
// phones and tablets, taps, a modal dialog, confirmations, prompts, grids,
// reconnecting, separate sessions and the end of a session.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, launchBrowser, openPage, control, phone, tablet, freePort } from './harness.mjs';
import { settled } from './visual.mjs';

let app;
let browser;

before(async () => {
  app = await startProgram({
    program: 'webui_demo',
    ini: ({ port }) => `[POS Setting]\nPort=${port}\nSessionTimeout=600000\n`,
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  const result = await app?.stop();
  assert.equal(result?.code, 0, `exit code, stderr: ${result?.stderr}`);
});

async function tap(page, name) {
  await control(page, name).locator('ion-button, .wu-button-inner').first().click();
}

async function login(page) {
  await control(page, 'mPassword').locator('input').fill('1234');
  await tap(page, 'BLogin');
  await page.waitForSelector('.wu-form.wu-top [data-name="Info"]');
}

async function text(page, name) {
  return (await control(page, name).innerText()).trim();
}

async function until(f, what, ms = 5000) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await f();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`${what}: ${last}`);
}

for (const [name, viewport] of [['phone', phone], ['tablet', tablet]]) {
  test(`login form renders and signs in on a ${name}`, { timeout: 60000 }, async () => {
    const page = await openPage(browser, app.url, viewport);
    assert.equal((await page.locator('.wu-form.wu-top ion-title').innerText()).trim(), 'Login');
    await settled(page);
    const box = await control(page, 'BLogin').boundingBox();
    assert.ok(box.width > viewport.width / 2, 'a top-aligned button spans the form');
    await control(page, 'mPassword').locator('input').fill('bad');
    await control(page, 'mPassword').locator('input').press('Enter');
    await page.waitForSelector('ion-alert.wu-box');
    assert.match(await page.locator('ion-alert.wu-box').innerText(), /Wrong <b>password<\/b>/, 'message text is shown as text');
    await page.locator('ion-alert.wu-box button').first().click();
    await login(page);
    assert.match(await text(page, 'Info'), /^session \d+$/);
    await page.context().close();
  });
}

// The page opens its socket before the runtime is in; the runtime takes it
// over with what it brought meanwhile, or asks for the session again when
// it was lost meanwhile.
for (const { name, lost, sockets } of [
  { name: 'takes over the connection the page opened', lost: false, sockets: 1 },
  { name: 'asks again for the session whose connection was lost before it came', lost: true, sockets: 2 },
]) {
  test(`a runtime that comes after the first form ${name}`, { timeout: 60000 }, async () => {
    let formSent;
    const formArrived = new Promise((resolve) => (formSent = resolve));
    let opened = 0;
    const prepare = async (context) => {
      await context.routeWebSocket(/\/ws/, (ws) => {
        opened++;
        const server = ws.connectToServer();
        server.onMessage((message) => {
          ws.send(message);
          if (String(message).includes('"create"')) formSent(ws);
        });
      });
      // The runtime's module comes only once the first form has arrived.
      await context.route(/\/unim\/v-\w+\/runtime(\.bundle)?\.js$/, async (route) => {
        const ws = await formArrived;
        if (lost) await ws.close();
        await route.continue();
      });
    };
    const page = await openPage(browser, app.url, phone, { prepare });
    await until(() => opened === sockets, 'connections the page opened');
    await page.waitForSelector('.wu-overlay[hidden]', { state: 'attached', timeout: 10000 });
    await login(page);
    assert.equal(opened, sockets, 'connections the page opened');
    await page.context().close();
  });
}

test('a modal dialog returns its result to the waiting handler', { timeout: 60000 }, async () => {
  const page = await openPage(browser, app.url, phone);
  await login(page);
  await tap(page, 'BAsk');
  await page.waitForSelector('.wu-form.wu-top.wu-modal');
  await control(page, 'Note').locator('input').fill('with a note');
  await tap(page, 'BOk');
  await until(async () => (await text(page, 'Result')) === 'modal 1 with a note', 'modal result');
  assert.equal(await page.locator('.wu-form.wu-modal').count(), 0);
  await tap(page, 'BAsk');
  await page.waitForSelector('.wu-form.wu-top.wu-modal');
  assert.equal(await control(page, 'Note').locator('input').inputValue(), '', 'a closed form is created anew');
  await tap(page, 'BCancel');
  await until(async () => (await text(page, 'Result')) === 'modal 2', 'cancel result');
  await page.context().close();
});

test('confirmation answers run after the handler; prompts take multi-line text', { timeout: 60000 }, async () => {
  const page = await openPage(browser, app.url, tablet);
  await login(page);
  await tap(page, 'BConfirm');
  await page.waitForSelector('ion-alert.wu-box');
  assert.equal(await text(page, 'Result'), 'asked');
  assert.equal((await page.locator('ion-alert.wu-box button.wu-box-yes').textContent()).trim(), 'Так',
    'box buttons speak the framework locale');
  await page.locator('ion-alert.wu-box button.wu-box-yes').click();
  await until(async () => (await text(page, 'Result')) === 'answer yes', 'confirmation answer');
  await tap(page, 'BPrompt');
  await page.waitForSelector('ion-alert.wu-box textarea');
  await page.locator('ion-alert.wu-box textarea').fill('line one\nline two');
  await page.locator('ion-alert.wu-box button.wu-box-ok').click();
  await until(async () => (await control(page, 'Result').textContent()) === 'reason line one\nline two',
    'prompt text');
  await page.context().close();
});

test('a grid row tap makes the row current; cells are escaped unless HTML', { timeout: 60000 }, async () => {
  const page = await openPage(browser, app.url, phone);
  await login(page);
  const rows = control(page, 'Grid').locator('.wu-row');
  assert.equal(await rows.count(), 3);
  assert.equal(await rows.nth(0).locator('.wu-cell').nth(0).innerText(), 'Soup <b>');
  assert.equal(await rows.nth(0).locator('.wu-cell b').innerText(), '1.50');
  assert.deepEqual(await control(page, 'Grid').locator('.wu-group').allInnerTexts(), ['Kitchen', 'Bar']);
  await rows.nth(2).click();
  await until(async () => (await text(page, 'Result')) === 'row Coffee', 'tapped row');
  await page.context().close();
});

test('after a lost connection the same screen comes back', { timeout: 60000 }, async () => {
  // The page's socket passes through the test, which can drop it.
  let socket = null;
  const prepare = (context) => context.routeWebSocket(/\/ws/, (ws) => {
    ws.connectToServer();
    socket = ws;
  });
  const page = await openPage(browser, app.url, phone, { prepare });
  await login(page);
  await tap(page, 'BAsk');
  await page.waitForSelector('.wu-form.wu-top.wu-modal');
  await socket.close();
  await page.waitForSelector('.wu-overlay:not([hidden])');
  assert.match(await page.locator('.wu-overlay').innerText(), /Connection lost/);
  await page.waitForSelector('.wu-overlay[hidden]', { state: 'attached', timeout: 10000 });
  await page.waitForSelector('.wu-form.wu-top.wu-modal');
  await tap(page, 'BOk');
  await until(async () => (await text(page, 'Result')).startsWith('modal 1'), 'modal after reconnect');
  await page.context().close();
});

test('buttons stand at their places in a scroll box, with badges and fonts', { timeout: 60000 }, async () => {
  const page = await openPage(browser, app.url, tablet);
  await login(page);
  await tap(page, 'BHall');
  await page.waitForSelector('.wu-form.wu-top [data-name="HallScr1"]');
  await settled(page);
  const box = await control(page, 'HallScr1').boundingBox();
  const t3 = await control(page, 'Table3').boundingBox();
  assert.deepEqual([Math.round(t3.x - box.x), Math.round(t3.y - box.y), Math.round(t3.width)], [220, 110, 80]);
  assert.equal(await control(page, 'Table2').locator('.wu-badge').innerText(), '12.50 Anna');
  assert.equal(await control(page, 'Table2').evaluate((e) => getComputedStyle(e).fontWeight), '700');
  await tap(page, 'Table2');
  await page.waitForSelector('.wu-form.wu-top [data-name="Result"]');
  await until(async () => (await text(page, 'Result')) === 'table 2', 'picked table');
  await page.context().close();
});

test('a title button opens the bottom menu and its item runs', { timeout: 60000 }, async () => {
  const page = await openPage(browser, app.url, phone);
  await login(page);
  assert.equal(await control(page, 'Menu').isVisible(), false);
  await page.locator('.wu-form.wu-top .wu-titlebutton').click();
  await page.waitForSelector('.wu-form.wu-top [data-name="Menu"]:not(.wu-hidden)');
  await control(page, 'Menu').locator('.wu-menu-item').first().click();
  await until(async () => (await text(page, 'Result')) === 'menu 1', 'menu item');
  await page.waitForSelector('.wu-form.wu-top [data-name="Menu"].wu-hidden', { state: 'attached' });
  await page.context().close();
});

test('a second server on a port in use says so once and exits with an error', { timeout: 60000 }, async () => {
  const second = spawn(path.join(app.dir, 'webui_demo'), [], { cwd: app.dir, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  second.stderr.on('data', (d) => (stderr += d));
  const code = await new Promise((resolve) => second.once('exit', resolve));
  assert.notEqual(code, 0);
  const lines = stderr.trim().split('\n');
  assert.equal(lines.length, 1, stderr);
  assert.match(lines[0], new RegExp(`cannot listen on port ${app.port}`));
});

test('a nested list walks down to a leaf and the carousel turns its page', { timeout: 60000 }, async () => {
  const page = await openPage(browser, app.url, phone);
  await login(page);
  await tap(page, 'BOrder');
  await page.waitForSelector('.wu-form.wu-top [data-name="Tree"]');
  assert.equal(await control(page, 'BillPage').isVisible(), false);
  const items = control(page, 'Tree').locator('.wu-nested-item');
  assert.deepEqual(await items.allInnerTexts(), ['Soups', 'Drinks']);
  await items.nth(1).click();
  await until(async () => (await items.allInnerTexts()).join() === 'Tea,Coffee', 'children of Drinks');
  await items.nth(0).click();
  await page.waitForSelector('.wu-form.wu-top [data-name="BillPage"]:not(.wu-inactive)');
  assert.equal(await text(page, 'Picked'), 'leaf Tea 21');
  assert.equal(await control(page, 'MenuPage').isVisible(), false);
  await page.context().close();
});

test('the session\'s loading message shows while a handler works', { timeout: 60000 }, async () => {
  const page = await openPage(browser, app.url, phone);
  await login(page);
  await tap(page, 'BSlow');
  await page.waitForSelector('body.wu-busy[data-loading="Wait..."]', { state: 'attached' });
  await until(async () => (await text(page, 'Result')) === 'slow done', 'slow handler');
  await page.waitForSelector('body:not(.wu-busy)', { state: 'attached' });
  await page.context().close();
});

test('two browsers have separate sessions', { timeout: 60000 }, async () => {
  const first = await openPage(browser, app.url, phone);
  const second = await openPage(browser, app.url, tablet);
  await login(first);
  assert.equal((await second.locator('.wu-form.wu-top ion-title').innerText()).trim(), 'Login');
  await login(second);
  assert.notEqual(await text(first, 'Info'), await text(second, 'Info'));
  await first.context().close();
  await second.context().close();
});

test('saving the theme writes the cookie and restarts the session', { timeout: 60000 }, async () => {
  const page = await openPage(browser, app.url, phone);
  await page.locator('.wu-tab', { hasText: 'Setting' }).click();
  await control(page, 'Theme').locator('select').selectOption({ label: 'ios' });
  const reloaded = page.waitForEvent('load');
  await tap(page, 'BSave');
  await reloaded;
  await page.waitForSelector('.wu-form.wu-top');
  const cookies = await page.context().cookies();
  const theme = cookies.find((c) => c.name === '_theme');
  assert.equal(theme?.value, 'ios');
  assert.ok(theme.expires * 1000 > Date.now() + 39 * 86400000, 'kept about 40 days');
  await until(async () => (await page.locator('ion-app').getAttribute('mode')) === 'ios', 'ios mode');
  await page.context().close();
});

// The page says why its session ended; its button starts a new session.
async function endedThenNewSession(page, message) {
  await page.waitForSelector('.wu-overlay:not([hidden]) ion-button', { timeout: 15000 });
  assert.match(await page.locator('.wu-overlay').innerText(), message);
  const reloaded = page.waitForEvent('load');
  await page.locator('.wu-overlay ion-button').click();
  await reloaded;
  await page.waitForSelector('.wu-form.wu-top [data-name="mPassword"]');
  await page.context().close();
}

test('an untouched page times out and starts a new session on request', { timeout: 60000 }, async () => {
  const short = await startProgram({
    program: 'webui_demo',
    ini: ({ port }) => `[POS Setting]\nPort=${port}\nSessionTimeout=1500\n`,
  });
  try {
    const page = await openPage(browser, short.url, phone);
    await endedThenNewSession(page, /^Invalid session or session timeout/);
  } finally {
    await short.stop();
  }
});

test('a page whose server was restarted says the session ended, not that it timed out', { timeout: 60000 }, async () => {
  const port = await freePort();
  const ini = () => `[POS Setting]\nPort=${port}\nSessionTimeout=600000\n`;
  const first = await startProgram({ program: 'webui_demo', ini, port });
  let second;
  try {
    const page = await openPage(browser, first.url, phone);
    first.child.kill('SIGKILL');  // gone without a word to the page
    await first.stop();
    second = await startProgram({ program: 'webui_demo', ini, port });
    await endedThenNewSession(page, /^Web session terminated/);
  } finally {
    await first.stop();
    await second?.stop();
  }
});
