// A waiter's finger on the order screen: a double tap on a control that
// closes its menu or dialog must not reach the menu row that the close
// uncovers, while a deliberate tap on a row adds its line; and a tap that
// meets a broken database connection shows its message and lets the waiter
// go on. Real touch events, on a phone held upright and sideways and on a
// tablet.
import { execFile } from 'node:child_process';
import net from 'node:net';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, control, phone, tablet } from './harness.mjs';
import {
  browserAndServers, startServer, until, top, onTop, titleButton, value, rows, openTable,
} from './system.mjs';

const env = browserAndServers();
const sideways = { width: phone.height, height: phone.width };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const billTotal = (page) => value(page, 'TltFld');
const shownBox = (page) => page.locator('ion-alert.wu-box:not(.overlay-hidden)');

// Lines go on the bill at a tap on their menu row, without the line editor.
async function orderScreen(viewport) {
  const app = await env.server({ ShowDialog: 0, Vel_Printer1: 'velmora-test-nowhere' });
  const page = await openPage(env.browser, app.url, viewport);
  await openTable(page, '1111', 'Барна стійка');
  await until(async () => (await rows(page, 'mGrid').count()) > 5, 'the menu');
  await settled(page);
  return page;
}

async function centre(locator) {
  const b = await locator.boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

// Two touches at one point, `gap` ms apart from touch to touch.
async function doubleTap(page, { x, y }, gap) {
  const start = Date.now();
  await page.touchscreen.tap(x, y);
  await sleep(gap - (Date.now() - start));
  await page.touchscreen.tap(x, y);
}

// What of the order screen lies under a point: 'menu row', or the name of
// its control there; null while something else covers it.
const underFinger = (page, { x, y }) =>
  page.evaluate(([x, y]) => {
    const hit = document.elementFromPoint(x, y);
    if (!hit?.closest('.wu-top[data-name="mdlSale"]')) return null;
    if (hit.closest('.wu-row') && hit.closest('[data-name="mGrid"]')) return 'menu row';
    return hit.closest('[data-name]').dataset.name;
  }, [x, y]);

// Waits until every tap has its answer, the order screen is on top and a
// waiter has had the time to see it.
async function settled(page) {
  await until(async () => (await page.locator('.wu-tapmask:not([hidden])').count()) === 0, 'answered');
  await sleep(450);
  assert.equal(await top(page).getAttribute('data-name'), 'mdlSale', 'the order screen on top');
}

// A control that has been on the screen a while, as for a waiter who reads it.
async function shown(locator) {
  await locator.waitFor();
  await sleep(450);
  return locator;
}

async function menuItem(page, caption) {
  await titleButton(page, 2);
  return shown(top(page).locator('.wu-menu-item', { hasText: caption }));
}

async function dialogButton(page, caption, form, button) {
  await (await menuItem(page, caption)).click();
  await onTop(page, form);
  return shown(control(page, button));
}

// Each control that closes what it stands on, and how to bring it up.
const closers = [
  { what: 'kitchen ticket', open: (page) => menuItem(page, 'Друк службового чеку') },
  { what: 'discount Save', open: (page) => dialogButton(page, 'Знижка', 'BillDiscount', 'UnimBitBtn1') },
  { what: 'discount Cancel', open: (page) => dialogButton(page, 'Знижка', 'BillDiscount', 'UnimBitBtn2') },
  { what: 'payment Save', open: (page) => dialogButton(page, 'Оплата чеку', 'BillPayment', 'UnimBitBtn3') },
  { what: 'payment Cancel', open: (page) => dialogButton(page, 'Оплата чеку', 'BillPayment', 'UnimBitBtn4') },
  { what: 'pre-bill', open: (page) => menuItem(page, 'Друк попереднього чеку') },
];

for (const [name, viewport, spans] of [
  ['phone', phone, [150, 300]], ['phone sideways', sideways, [150]], ['tablet', tablet, [300]],
]) {
  test(`${name}: a double tap that closes a menu or dialog adds no line; a deliberate tap does`,
    { timeout: 120000 }, async () => {
      const page = await orderScreen(viewport);
      const row = await centre(rows(page, 'mGrid').nth(1));
      await page.touchscreen.tap(row.x, row.y);
      await until(async () => Number(await billTotal(page)) > 0, 'a tap on a row adds its line');
      const price = Number(await billTotal(page));
      await settled(page);
      // A quick second tap on a row that stayed where it was adds its line
      // as soon as the first one is answered.
      await page.touchscreen.tap(row.x, row.y);
      await until(async () => Number(await billTotal(page)) === 2 * price, 'the first tap adds its line');
      await page.touchscreen.tap(row.x, row.y);
      await until(async () => Number(await billTotal(page)) === 3 * price, 'the second tap adds its line');
      await settled(page);

      for (const closer of closers) {
        for (const gap of spans) {
          const before = await billTotal(page);
          const button = await closer.open(page);
          assert.ok(await button.isVisible(), `${closer.what} on the screen`);
          const at = await centre(button);
          assert.ok(at.x > 0 && at.x < viewport.width && at.y > 0 && at.y < viewport.height,
            `${closer.what} inside the screen`);
          await doubleTap(page, at, gap);
          await settled(page);
          assert.ok(await underFinger(page, at), `${closer.what}: the order screen lies under the finger`);
          assert.equal(await billTotal(page), before, `${closer.what}, taps ${gap} ms apart: no line added`);
        }
      }

      // The row the closed menu uncovered takes a tap of its own.
      const item = await centre(await menuItem(page, 'Друк службового чеку'));
      await top(page).locator('.wu-shade').click({ position: { x: 5, y: 5 } });
      await top(page).locator('.wu-menu-item').first().waitFor({ state: 'hidden' });
      await settled(page);
      assert.equal(await underFinger(page, item), 'menu row', 'a menu row where the menu was');
      const before = await billTotal(page);
      await page.touchscreen.tap(item.x, item.y);
      await until(async () => (await billTotal(page)) !== before, 'a deliberate tap adds a line');
      await page.context().close();
    });
}

// A Firebird engine that shares its database files between processes
// (server mode Classic), so that the test can end the server's attachment
// from a connection of its own, as a restart of a database server does.
async function sharedEngine() {
  const root = await fs.mkdtemp(path.join(os.tmpdir(), 'fb-shared-'));
  const installed = '/usr/lib/x86_64-linux-gnu/firebird/3.0';
  for (const name of await fs.readdir(installed))
    if (name !== 'firebird.conf') await fs.symlink(path.join(installed, name), path.join(root, name));
  await fs.writeFile(path.join(root, 'firebird.conf'), 'ServerMode = Classic\n');
  await fs.mkdir(path.join(root, 'lock'));
  return { FIREBIRD: root, FIREBIRD_LOCK: path.join(root, 'lock') };
}

async function endOtherAttachments(database, engine) {
  const child = execFile('isql-fb', ['-q', '-user', 'SYSDBA', database], { env: { ...process.env, ...engine } });
  child.stdin.end('delete from mon$attachments where mon$attachment_id <> current_connection;\ncommit;\n');
  assert.equal(await new Promise((resolve) => child.on('close', resolve)), 0, 'isql-fb ended the attachments');
}

// The message box on the screen, inside it; its text, once closed with OK.
async function boxInside(page, viewport) {
  await shownBox(page).waitFor();
  const b = await shownBox(page).locator('.alert-wrapper').boundingBox();
  assert.ok(b && b.y >= 0 && b.y + b.height <= viewport.height && b.x >= 0 && b.x + b.width <= viewport.width,
    'the message is inside the screen');
  return tapAwayBox(page);
}

// Closes every message box that shows within a second of the last; their texts.
async function closeBoxes(page) {
  const shown = [];
  for (;;) {
    try {
      await shownBox(page).first().waitFor({ timeout: 1000 });
    } catch {
      return shown;
    }
    shown.push(await tapAwayBox(page));
  }
}

// Reads the box on screen and taps its first button. The box is told by its
// own number: the next box may show at once in its place. A tap that met the
// screen while it changed is not taken and the screen rings where the finger
// was; the waiter then taps again, and so does this.
async function tapAwayBox(page) {
  const number = await shownBox(page).first().getAttribute('data-box');
  const box = page.locator(`ion-alert.wu-box[data-box="${number}"]:not(.overlay-hidden)`);
  const message = (await box.innerText()).trim();
  for (let tap = 0; tap < 3; tap++) {
    await box.locator('button').first().click();
    try {
      await box.waitFor({ state: 'hidden', timeout: 5000 });
      return message;
    } catch {
      assert.ok(await page.locator('.wu-untaken').count(), `the box "${message}" stays without a ring`);
    }
  }
  assert.fail(`the box "${message}" stays after three taps`);
}

test('a tap meets a broken database connection: the message shows, and after OK the next tap adds its line',
  { timeout: 60000 }, async () => {
    const { app, engine, page } = await orderScreenOnSharedEngine();
    const row = await centre(rows(page, 'mGrid').nth(1));

    // The database goes away while the waiter taps, and is still away at OK.
    await endOtherAttachments(app.database, engine);
    await fs.rename(app.database, `${app.database}.away`);
    await page.touchscreen.tap(row.x, row.y);
    assert.match(await boxInside(page, phone), /^Немає зв'язку з базою даних/);
    await sleep(500);
    assert.equal(await shownBox(page).count(), 0, 'OK closed the message');

    await fs.rename(`${app.database}.away`, app.database);
    const before = await billTotal(page);
    await page.touchscreen.tap(row.x, row.y);
    const shown = await closeBoxes(page);
    assert.equal(shown.length, 1, shown.join(' | '));
    assert.match(shown[0], /^Зв'язок з базою даних було втрачено і відновлено/);
    await until(async () => (await billTotal(page)) !== before, 'the next tap adds its line');
    await page.context().close();
  });

// A link that delays everything 300 ms each way, the server's answers as
// well as the browser's messages (its WebSocket frames too), each in order.
async function slowLink(target, delayMs = 300) {
  const server = net.createServer((client) => {
    const upstream = net.connect(Number(new URL(target).port), '127.0.0.1');
    const relay = (from, to) => {
      from.on('data', (chunk) => setTimeout(() => to.destroyed || to.write(chunk), delayMs));
      from.on('end', () => setTimeout(() => to.end(), delayMs));
      from.on('error', () => to.destroy());
    };
    relay(client, upstream);
    relay(upstream, client);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = new URL(target);
  url.port = String(server.address().port);
  return { url: url.href, close: () => server.close() };
}

async function slowOrderScreen() {
  const app = await env.server({ ShowDialog: 0, Vel_Printer1: 'velmora-test-nowhere' });
  const link = await slowLink(app.url);
  const page = await openPage(env.browser, link.url, phone);
  await openTable(page, '1111', 'Барна стійка');
  await until(async () => (await rows(page, 'mGrid').count()) > 5, 'the menu', 20000);
  await settled(page);
  return { page, link };
}

const untaken = (page) => page.locator('.wu-untaken');
// The bill's total, its thousands set apart by blanks.
const amount = async (page) => Number((await billTotal(page)).replace(/\s/g, ''));

test('on a slow link two quick taps add two lines; a tap on a menu that has just appeared acts; ' +
  'a tap meant for what a menu then covered is not taken and the screen shows it', { timeout: 180000 }, async () => {
  const { page, link } = await slowOrderScreen();
  const first = await centre(rows(page, 'mGrid').nth(1));
  const second = await centre(rows(page, 'mGrid').nth(2));
  await page.touchscreen.tap(first.x, first.y);
  await until(async () => Number(await billTotal(page)) > 0, 'a tap adds its line', 20000);
  const price = Number(await billTotal(page));
  await settled(page);
  // the same row twice, and two rows one after the other
  for (const [gap, to] of [[150, first], [300, first], [500, first], [150, second], [400, second]]) {
    const before = await amount(page);
    await page.touchscreen.tap(first.x, first.y);
    await sleep(gap);
    await page.touchscreen.tap(to.x, to.y);
    await until(async () => (await amount(page)) > before + price, `${gap} ms apart: two lines`, 20000);
    await settled(page);
    assert.equal(await untaken(page).count(), 0, `${gap} ms apart: every tap taken`);
  }

  // The bill menu appears with the answer; a tap on it soon after acts.
  for (const after of [100, 250]) {
    await titleButton(page, 2);
    const item = top(page).locator('.wu-menu-item', { hasText: 'Знижка' });
    await item.waitFor();
    await sleep(after);
    const at = await centre(item);
    await page.touchscreen.tap(at.x, at.y);
    await onTop(page, 'BillDiscount');
    const cancel = await shown(control(page, 'UnimBitBtn2'));
    const c = await centre(cancel);
    await page.touchscreen.tap(c.x, c.y);
    await until(async () => (await top(page).getAttribute('data-name')) === 'mdlSale', 'the dialog closed', 20000);
    await settled(page);
  }

  // A tap on a menu row while the bill menu is on its way: the menu comes
  // over the row, so the tap waits and is then not taken.
  const before = await billTotal(page);
  await top(page).locator('.wu-titlebutton[data-index="2"]').tap();
  await sleep(150);
  await page.touchscreen.tap(first.x, first.y);
  await untaken(page).waitFor();
  await top(page).locator('.wu-menu-item').first().waitFor();
  await until(async () => (await page.locator('.wu-tapmask:not([hidden])').count()) === 0, 'answered');
  assert.equal(await billTotal(page), before, 'no line added');
  const ring = await untaken(page).boundingBox();
  assert.ok(ring.x >= 0 && ring.y >= 0 && ring.x + ring.width <= phone.width && ring.y + ring.height <= phone.height,
    'the untaken tap shows inside the screen');
  assert.notEqual(await untaken(page).evaluate((el) => getComputedStyle(el).borderTopColor), 'rgba(0, 0, 0, 0)');
  await page.context().close();
  link.close();
});

// A server with an engine of its own, whose attachments the test can end.
async function serverOnSharedEngine() {
  const engine = await sharedEngine();
  const app = await startServer({ ShowDialog: 0 }, [], {}, engine);
  const stop = app.stop;
  app.stop = async (...args) => {
    const result = await stop(...args);
    await fs.rm(engine.FIREBIRD, { recursive: true, force: true });  // its lock files last
    return result;
  };
  env.servers.push(app);
  return { app, engine };
}

// The bar's order screen with its menu, on a server with an engine of its own.
async function orderScreenOnSharedEngine() {
  const { app, engine } = await serverOnSharedEngine();
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '2222', 'Барна стійка');
  await until(async () => (await rows(page, 'mGrid').count()) > 5, 'the menu');
  await settled(page);  // a tap right after the screen changed is a double tap's second half
  return { app, engine, page };
}

test('a search that meets an ended connection says so; once the database is back the next search finds',
  { timeout: 90000 }, async () => {
    const { app, engine, page } = await orderScreenOnSharedEngine();
    const field = control(page, 'SearchText').locator('input');
    const found = async () => {
      const texts = await rows(page, 'mGrid').allInnerTexts();
      return texts.length > 0 && texts.every((t) => t.includes('Котлета'));
    };
    await field.pressSequentially('Котлета', { delay: 80 });
    await field.press('Enter');
    await until(found, 'the search finds the cutlet');

    // The waiter goes on typing while the server ends the attachment, and
    // searches at once: the search itself meets the ended connection.
    const ending = endOtherAttachments(app.database, engine);
    let typing = true;
    ending.finally(() => { typing = false; });
    while (typing) {
      await field.press('End');
      await field.press('x', { delay: 100 });
      await field.press('Backspace', { delay: 100 });
    }
    await ending;
    await field.press('Enter');
    assert.match(await boxInside(page, phone), /^Немає зв'язку з базою даних/);

    // The database answers again: the next search works at the first try.
    await field.press('Enter');
    const shown = await closeBoxes(page);
    assert.ok(shown.every((t) => /^Зв'язок з базою даних було втрачено і відновлено/.test(t)), shown.join(' | '));
    await until(found, 'the next search finds the cutlet');
    await page.context().close();
  });
