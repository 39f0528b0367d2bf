// The bill lock as waiters meet it, two phones side by side: a bill is held
// only while its order screen is open, a failed write gives it back to its
// waiter at once, and a waiter whose bill was taken over is always told.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { openPage, phone } from './harness.mjs';
import { assertVisible } from './visual.mjs';
import {
  browserAndServers, tap, until, messageBox, top, onTop, table, rows, value, openTable, order, billMenu, signIn,
  querySql,
} from './system.mjs';

const env = browserAndServers();
const server = env.server;
const box = (page) => page.locator('ion-alert.wu-box:not(.overlay-hidden)');
const refused = /^Помилка! Інший користувач редагує дані!/;

// Closes the screen on top once the waiter has read it: a tap at the
// instant the screen changed counts as the second half of a double tap.
async function closeScreen(page) {
  await until(async () => (await page.locator('.wu-tapmask:not([hidden])').count()) === 0, 'answered');
  await new Promise((r) => setTimeout(r, 450));
  await top(page).locator('.wu-close').tap();
}

async function tablesOf(page, password) {
  await signIn(page, password);
  await tap(page, 'UnimBitBtn1');
  await onTop(page, 'mdlTables');
}

// The bar's bill as a waiter at the tables finds it: opened, or refused with
// the lock message while he stays at the tables.
async function opensTheBar(page) {
  await table(page, 'Барна стійка').click();
  const opened = page.waitForSelector('.wu-form.wu-top[data-name="mdlSale"]').then(() => 'opened');
  const told = box(page).waitFor().then(() => 'told');
  const outcome = await Promise.race([opened, told]);
  if (outcome === 'opened') await assertVisible(top(page).locator('ion-title'), 'the bill\'s caption');
  return outcome === 'opened' ? 'opened' : (await messageBox(page)).match(refused) ? 'refused' : 'other message';
}

const refuseTrigger = (name, condition) => [
  'set term ^',
  `create trigger ${name} for invoice03 before update as begin if (${condition}) then exception refused_by_test; end^` +
    ' set term ;^',
];
const refusal = "create exception refused_by_test 'The bill office refuses this write'";

// A trigger that keeps the cancel of a bill's lines busy for four seconds.
const slowCancel = [
  'set term ^',
  'create trigger slow_cancel for dealership03 before update as declare variable t0 timestamp; begin' +
    "  if (new.isgo = 2 and old.isgo <> 2) then begin t0 = cast('now' as timestamp);" +
    "    while (datediff(millisecond from t0 to cast('now' as timestamp)) < 4000) do t0 = t0; end end^ set term ;^",
];

// Confirms the bill menu's cancel; resolves once the question has gone.
async function confirmCancel(page) {
  await billMenu(page, 'Скасувати чек');
  const ask = page.locator('ion-alert.wu-box:not(.overlay-hidden)', { has: page.locator('button.wu-box-yes') });
  await ask.waitFor();
  await ask.locator('button.wu-box-yes').click();
  await ask.waitFor({ state: 'hidden' });
}

async function serverLog(app) {
  return fs.readFile(path.join(app.dir, 'qx_tablet.log'), 'utf8').catch(() => '');
}

test('a bill the waiter has left is free, however he walks back through the menu', { timeout: 120000 }, async () => {
  for (const [button, screen] of [['UnimBitBtn3', 'mdlBills'], ['UnimBitBtn1', 'mdlTables']]) {
    const app = await server();
    const first = await openPage(env.browser, app.url, phone);
    await openTable(first, '2222', 'Барна стійка');
    await closeScreen(first);  // leaves the order screen
    await onTop(first, 'mdlTables');
    await closeScreen(first);  // and the tables screen
    await onTop(first, 'MainmForm');
    await tap(first, button);
    await onTop(first, screen);

    const second = await openPage(env.browser, app.url, phone);
    await tablesOf(second, '1111');
    assert.equal(await opensTheBar(second), 'opened', `after ${screen}`);
    await first.context().close();
    await second.context().close();
  }
});

test('a payment the database refuses leaves the bill with its waiter', { timeout: 120000 }, async () => {
  const app = await server({}, [refusal, ...refuseTrigger('refuse_card', 'new.idparam = 1 and old.idparam <> 1')]);
  const first = await openPage(env.browser, app.url, phone);
  await openTable(first, '2222', 'Барна стійка');
  await order(first, 'Борщ', 'Борщ український з пампушками');
  await billMenu(first, 'Оплата чеку');
  await onTop(first, 'BillPayment');
  await tap(first, 'UnimBitBtn2');  // a plain card
  await tap(first, 'UnimBitBtn3');  // Save
  assert.match(await messageBox(first), /.+/, 'the refusal is told');
  assert.equal(await top(first).getAttribute('data-name'), 'BillPayment', 'the dialog stays open');

  const second = await openPage(env.browser, app.url, phone);
  await tablesOf(second, '1111');
  assert.equal(await opensTheBar(second), 'refused', 'the first waiter still holds his bill');
  await first.context().close();
  await second.context().close();
});

test('a cancel the database refuses prints nothing and leaves the bill as it was', { timeout: 120000 }, async () => {
  const app = await server({}, [refusal, ...refuseTrigger('refuse_cancel', 'new.idsave = 2')]);
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '2222', 'Стіл 2', { seats: true });
  await billMenu(page, 'Друк службового чеку');  // the kitchen has the lines
  await until(async () => /POSService/.test(await serverLog(app)), 'the kitchen ticket went to its printer');
  await top(page).locator('.wu-titlebutton[data-index="4"]').click();
  await until(async () => (await rows(page, 'bGrid').count()) === 2, 'the bill\'s two lines');
  await confirmCancel(page);
  assert.match(await messageBox(page), /.+/, 'the refusal is told');
  assert.equal(await top(page).getAttribute('data-name'), 'mdlSale', 'the waiter stays on the bill');
  await assertVisible(rows(page, 'bGrid').first(), 'the bill\'s lines');
  assert.equal(await rows(page, 'bGrid').count(), 2);
  assert.doesNotMatch(await serverLog(app), /POSCancelBill/, 'no cancellation ticket');
  await page.context().close();
  await app.stop(async (database) => {
    const [bill] = await querySql(database, 'select idsave, (select count(*) from dealership03 d' +
      ' where d.idinvoice03 = i.idkey and d.isgo = 2) as cancelled from invoice03 i where i.xf_table = 102 and i.xf_chair = -1');
    assert.deepEqual(bill, { IDSAVE: '0', CANCELLED: '0' });
  });
});

test('a cancel that lost its bill to another waiter is told and prints nothing', { timeout: 120000 }, async () => {
  const app = await server({}, slowCancel);
  const first = await openPage(env.browser, app.url, phone);
  await openTable(first, '2222', 'Барна стійка');
  await order(first, 'Борщ', 'Борщ український з пампушками');
  await billMenu(first, 'Друк службового чеку');
  await until(async () => /POSService/.test(await serverLog(app)), 'the kitchen ticket went to its printer');
  const second = await openPage(env.browser, app.url, phone);
  await tablesOf(second, '1111');

  await confirmCancel(first);  // the cancel is held by the trigger
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await opensTheBar(second), 'opened', 'the bill is free in the gap of the write');

  await box(first).waitFor({ timeout: 15000 });
  await assertVisible(box(first).locator('.alert-wrapper'), 'the message');
  assert.match(await messageBox(first), /^Цей рахунок відкрив інший користувач/);
  await assert.rejects(box(first).waitFor({ timeout: 1000 }), 'no second message');
  assert.doesNotMatch(await serverLog(app), /POSCancelBill/, 'no cancellation ticket');
  await top(second).locator('.wu-titlebutton[data-index="4"]').click();
  await until(async () => (await rows(second, 'bGrid').count()) === 1, 'the bill stays open with its line');
  await first.context().close();
  await second.context().close();
});

const billTotal = (page) => value(page, 'TltFld');

// Waiter 2222 opens the bar and orders one borshch.
async function barBillOfOneBorshch(page) {
  await openTable(page, '2222', 'Барна стійка');
  await order(page, 'Борщ', 'Борщ український з пампушками');
  await until(async () => (await billTotal(page)) === '85.00', 'the bill of one borshch');
}

test('a waiter whose phone lost its session takes his bill back when he signs in again', { timeout: 120000 }, async () => {
  const app = await server();
  const phoneA = await openPage(env.browser, app.url, phone);
  await barBillOfOneBorshch(phoneA);

  // While a browser is attached to his earlier session, it keeps the bill,
  // even against the same waiter on another phone.
  const phoneB = await openPage(env.browser, app.url, phone);
  await tablesOf(phoneB, '2222');
  assert.equal(await opensTheBar(phoneB), 'refused', 'the session with a browser keeps its bill');
  await phoneB.context().close();

  // The phone's browser drops its cookie: the page comes back as a new session.
  await phoneA.context().clearCookies();
  await phoneA.reload();
  await onTop(phoneA, 'UnimWaiterLogin');
  const otherWaiter = await openPage(env.browser, app.url, phone);
  await tablesOf(otherWaiter, '1111');
  assert.equal(await opensTheBar(otherWaiter), 'refused', 'another waiter never takes it over');

  await tablesOf(phoneA, '2222');
  assert.equal(await opensTheBar(phoneA), 'opened', 'his bill, given up by his earlier session');
  assert.equal(await box(phoneA).count(), 0, 'no lock message');
  await until(async () => (await billTotal(phoneA)) === '85.00', 'his bill with its line');
  assert.match(await serverLog(app), /given up by the waiter's earlier session/);
  assert.equal(await opensTheBar(otherWaiter), 'refused', 'the bill is held by his new session');
  await phoneA.context().close();
  await otherWaiter.context().close();
});

// The phone's network as the test moves it: the server sees the browser's
// connections come from 127.0.0.1, and after move() from 127.0.0.2, every
// open connection dropped as a lost Wi-Fi drops it.
async function movingNetwork(target) {
  let from = '127.0.0.1';
  let since = 0;  // connections made since the last move
  const open = new Set();
  const url = new URL(target);
  const port = Number(url.port);
  const server = net.createServer((client) => {
    since += 1;
    const upstream = net.connect({ port, host: '127.0.0.1', localAddress: from });
    for (const [a, b] of [[client, upstream], [upstream, client]]) {
      open.add(a);
      a.pipe(b);
      a.on('error', () => b.destroy());
      a.on('close', () => { open.delete(a); b.destroy(); });
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  url.port = String(server.address().port);
  return {
    url: url.href,
    joinedSinceMove: () => since,
    move: () => {
      from = '127.0.0.2';
      since = 0;
      for (const socket of open) socket.destroy();
    },
    close: () => server.close(),
  };
}

test('a phone back from another network finds its bill as it left it', { timeout: 90000 }, async () => {
  const app = await server();
  const network = await movingNetwork(app.url);
  const page = await openPage(env.browser, network.url, phone);
  await barBillOfOneBorshch(page);

  network.move();
  await until(() => network.joinedSinceMove() > 0, 'the page connects again', 15000);
  await page.waitForSelector('.wu-overlay[hidden]', { state: 'attached', timeout: 15000 });
  await onTop(page, 'mdlSale');
  await assertVisible(top(page).locator('ion-title'), 'the bill\'s caption');
  assert.equal(await page.locator('.wu-overlay:not([hidden])').count(), 0, 'no session message');
  assert.equal(await billTotal(page), '85.00', 'the same bill');
  await order(page, 'Борщ', 'Борщ український з пампушками');
  await until(async () => (await billTotal(page)) === '170.00', 'the bill takes a second line');
  await page.context().close();
  network.close();
});
