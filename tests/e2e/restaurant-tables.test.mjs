// The tables screen, the seat picker, the open bills list and the bill lock
// in a real browser against qx_tablet on a demo database.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, control, phone, tablet } from './harness.mjs';
import {
  browserAndServers, tap, text, until, messageBox, signIn, openTable, order, openLineEditor, rows,
} from './system.mjs';
import { assertVisible } from './visual.mjs';

const env = browserAndServers();
const server = env.server;

const top = (page) => page.locator('.wu-form.wu-top');
const caption = async (page) => (await top(page).locator('ion-title').innerText()).trim();
const table = (page, name) => top(page).locator('[data-kind="button"], .wu-button').filter({ hasText: name }).first();

async function tablesOf(page, password) {
  await signIn(page, password);
  await tap(page, 'UnimBitBtn1');
  await page.waitForSelector('.wu-form.wu-top[data-name="mdlTables"]');
}

// The look of a table button: bold, colour and badge.
async function look(page, name) {
  return table(page, name).evaluate((el) => {
    const inner = el.querySelector('.wu-caption') || el;
    const style = getComputedStyle(inner);
    const badge = el.querySelector('.wu-badge');
    return {
      bold: Number(style.fontWeight) >= 600,
      color: style.color,
      badge: badge && !badge.hidden ? badge.textContent : '',
    };
  });
}

test('tables show the state of their open bills; tabs name the screen', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, tablet);
  await tablesOf(page, '1111');
  assert.equal(await caption(page), 'Основний зал');
  assert.deepEqual(await look(page, 'Стіл 2'), { bold: true, color: 'rgb(255, 0, 0)', badge: '215 Андрій Мельник' });
  assert.deepEqual(await look(page, 'Стіл 1'), { bold: false, color: 'rgb(0, 0, 0)', badge: '' });
  assert.equal(await top(page).getByText('Стіл 7 (ремонт)').count(), 0, 'an inactive table has no button');
  await top(page).locator('.wu-tab', { hasText: 'Літня тераса' }).click();
  await until(async () => (await caption(page)) === 'Літня тераса', 'caption follows the tab');
  assert.deepEqual(await look(page, 'Т-1'), { bold: true, color: 'rgb(0, 128, 0)', badge: '130 Марія Шевченко' });
  await page.context().close();
});

test('another waiter\'s table needs the right; the seat picker opens the chosen seat', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, phone);
  await tablesOf(page, '2222');
  await top(page).locator('.wu-tab', { hasText: 'Літня тераса' }).click();
  await table(page, 'Т-1').click();
  assert.match(await messageBox(page), /.+/, 'access denied');
  assert.equal(await page.locator('.wu-form.wu-top').getAttribute('data-name'), 'mdlTables');

  await top(page).locator('.wu-tab', { hasText: 'Основний зал' }).click();
  await table(page, 'Стіл 3').click();
  await page.waitForSelector('.wu-form.wu-top[data-name="mdlChiar"]');
  const seats = control(page, 'UnimDBGrid1').locator('.wu-row');
  assert.deepEqual(await seats.allInnerTexts(), ['Місце -1', 'Місце 1', 'Місце 2']);
  assert.equal(await text(page, 'UnimBitBtn1'), 'Зберегти');
  await seats.nth(2).click();
  await tap(page, 'UnimBitBtn1');
  await page.waitForSelector('.wu-form.wu-top[data-name="mdlSale"]');
  assert.equal(await caption(page), 'Стіл 3 Місце 2');
  await page.context().close();
});

test('cancel in the seat picker opens nothing; a table of one place opens at once', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, phone);
  await tablesOf(page, '2222');
  await table(page, 'Стіл 1').click();
  await page.waitForSelector('.wu-form.wu-top[data-name="mdlChiar"]');
  await tap(page, 'UnimBitBtn2');
  await page.waitForSelector('.wu-form.wu-top[data-name="mdlTables"]');
  await table(page, 'Барна стійка').click();
  await page.waitForSelector('.wu-form.wu-top[data-name="mdlSale"]');
  assert.equal(await caption(page), 'Барна стійка');
  await page.context().close();
});

test('a bill open in one browser is refused in another', { timeout: 60000 }, async () => {
  const app = await server();
  const first = await openPage(env.browser, app.url, phone);
  await tablesOf(first, '2222');
  await table(first, 'Барна стійка').click();
  await first.waitForSelector('.wu-form.wu-top[data-name="mdlSale"]');

  const second = await openPage(env.browser, app.url, phone);
  await tablesOf(second, '1111');
  await table(second, 'Барна стійка').click();
  assert.match(await messageBox(second), /^Помилка! Інший користувач редагує дані!/);
  assert.equal(await second.locator('.wu-form.wu-top').getAttribute('data-name'), 'mdlTables');

  // Leaving the bill releases it.
  await first.locator('.wu-form.wu-top .wu-close').click();
  await first.waitForSelector('.wu-form.wu-top[data-name="mdlTables"]');
  await table(second, 'Барна стійка').click();
  await second.waitForSelector('.wu-form.wu-top[data-name="mdlSale"]');
  await first.context().close();
  await second.context().close();
});

// The lock check finds the seat free, but another waiter's bill is already
// there when the bill is opened: the unique open-seat index refuses the
// second bill. A bill the check cannot see (its depot is gone) stands in for
// one created between the check and the opening.
test('a waiter who loses the race for an empty table sees the lock message and stays at the tables', { timeout: 120000 }, async () => {
  const app = await server({}, [
    "insert into invoice03 (idkey, idparent, iddepot, idcashjornal, idsave, idclass, xf_table, xf_chair, iddate, username)" +
      " values (9901, 9901, 999, 2, 0, 1, 106, -1, current_date, 'Марія Шевченко')",
  ]);
  const page = await openPage(env.browser, app.url, phone);
  await tablesOf(page, '2222');
  await table(page, 'Барна стійка').click();
  assert.match(await messageBox(page), /^Помилка! Інший користувач редагує дані!/);
  assert.equal(await page.locator('.wu-form.wu-top').getAttribute('data-name'), 'mdlTables');
  await assert.rejects(page.locator('ion-alert.wu-box:not(.overlay-hidden)').waitFor({ timeout: 1000 }), 'no second message');
  assert.ok(await table(page, 'Стіл 1').isVisible(), 'the tables are shown');
  await table(page, 'Стіл 3').click();
  await page.waitForSelector('.wu-form.wu-top[data-name="mdlChiar"]');
  await page.context().close();
});

// The lock gives way while a session writes (its own write would conflict
// with it). A trigger holds one waiter's line in that gap for seconds, and a
// second browser opens the bill meanwhile: the newcomer keeps the bill, the
// first waiter is told and is back at the tables.
test('a waiter whose bill another opened in a gap of the lock is told and leaves it', { timeout: 120000 }, async () => {
  const app = await server({}, [
    'set term ^',
    'create trigger slow_cutlet for dealership03 before insert as' +
      ' declare variable t0 timestamp; begin' +
      "  if (new.idcommodity = 1009) then begin t0 = cast('now' as timestamp);" +
      "    while (datediff(millisecond from t0 to cast('now' as timestamp)) < 4000) do t0 = t0; end" +
      ' end^ set term ;^',
  ]);
  const first = await openPage(env.browser, app.url, phone);
  await openTable(first, '2222', 'Барна стійка');
  await order(first, 'Борщ', 'Борщ український з пампушками');
  const second = await openPage(env.browser, app.url, phone);
  await tablesOf(second, '2222');

  await openLineEditor(first, 'Котлета', 'Котлета по-київськи');
  await tap(first, 'UnimBitBtn1');  // the line is held by the trigger
  await new Promise((r) => setTimeout(r, 1000));
  await table(second, 'Барна стійка').click();
  await second.waitForSelector('.wu-form.wu-top[data-name="mdlSale"]');

  const box = first.locator('ion-alert.wu-box:not(.overlay-hidden)');
  await box.waitFor({ timeout: 15000 });
  await assertVisible(box.locator('.alert-wrapper'), 'the message');
  assert.match(await messageBox(first), /^Цей рахунок відкрив інший користувач/);
  assert.equal(await top(first).getAttribute('data-name'), 'mdlTables');
  await assertVisible(table(first, 'Барна стійка'), 'the tables');
  await assert.rejects(box.waitFor({ timeout: 1000 }), 'no second message');

  // The newcomer holds the bill: the first waiter is refused, the cutlet was not stored.
  await table(first, 'Барна стійка').click();
  assert.match(await messageBox(first), /^Помилка! Інший користувач редагує дані!/);
  await top(second).locator('.wu-titlebutton[data-index="4"]').click();
  await until(async () => (await rows(second, 'bGrid').count()) === 1, 'the newcomer\'s bill has the borshch alone');
  await first.context().close();
  await second.context().close();
});

test('open bills list the shift\'s bills; a tap opens one', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, tablet);
  await signIn(page, '2222');
  await tap(page, 'UnimBitBtn3');
  await page.waitForSelector('.wu-form.wu-top[data-name="mdlBills"]');
  const rows = control(page, 'GridBills').locator('.wu-row');
  await until(async () => (await rows.count()) === 1, 'only the waiter\'s own bill');
  assert.match(await rows.first().innerText(), /Стіл 2\s+-1\s+215\s+Андрій Мельник/);
  await rows.first().click();
  await page.waitForSelector('.wu-form.wu-top[data-name="mdlSale"]');
  assert.equal(await caption(page), 'Стіл 2');

  const manager = await openPage(env.browser, app.url, tablet);
  await signIn(manager, '1111');
  await tap(manager, 'UnimBitBtn3');
  await manager.waitForSelector('.wu-form.wu-top[data-name="mdlBills"]');
  const all = control(manager, 'GridBills').locator('.wu-row');
  await until(async () => (await all.count()) === 2, 'every bill of the shift');
  await all.filter({ hasText: 'Стіл 2' }).click();
  assert.match(await messageBox(manager), /^Помилка! Інший користувач редагує дані!/);
  await page.context().close();
  await manager.context().close();
});
