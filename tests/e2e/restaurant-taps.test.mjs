// A waiter's finger on the order screen: a double tap on a control that
// closes its menu or dialog must not reach the menu row that the close
// uncovers, while a deliberate tap on a row adds its line; and a tap that
// meets a broken database connection shows its message and lets the waiter
// go on. Real touch events, on a phone held upright and sideways and on a
// tablet.
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, control, phone, tablet } from './harness.mjs';
import {
  browserAndServers, startServer, until, top, onTop, titleButton, value, rows, openTable, messageBox,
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
  return messageBox(page);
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
    shown.push(await messageBox(page));
  }
}

test('a tap meets a broken database connection: the message shows, and after OK the next tap adds its line',
  { timeout: 60000 }, async () => {
    const engine = await sharedEngine();
    const app = await startServer({ ShowDialog: 0 }, [], {}, engine);
    const stop = app.stop;
    app.stop = async (...args) => {
      const result = await stop(...args);
      await fs.rm(engine.FIREBIRD, { recursive: true, force: true });  // its lock files last
      return result;
    };
    env.servers.push(app);
    const page = await openPage(env.browser, app.url, phone);
    await openTable(page, '2222', 'Барна стійка');
    await until(async () => (await rows(page, 'mGrid').count()) > 5, 'the menu');
    await settled(page);  // a tap right after the screen changed is a double tap's second half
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
