// What a waiter sees on the restaurant screens, on a phone held upright and
// sideways and on a tablet: colours of the tables, pictures of the title
// buttons and of the bill menu, columns inside their grids, number formats,
// whole captions and dialogs that fit the screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { control } from './harness.mjs';
import { browserAndServers, signIn, tap, until, messageBox } from './system.mjs';
import {
  viewports, screenTable, openIn, withScreenshot, assertVisible, assertHidden, assertInside, assertWhole,
  assertPictures, assertApart, shownBox, textLook, typingBox, lineCount,
} from './visual.mjs';

const env = browserAndServers();

const top = (page) => page.locator('.wu-form.wu-top');
const onTop = (page, name) => page.waitForSelector(`.wu-form.wu-top[data-name="${name}"]`);
const table = (page, name) => top(page).locator('.wu-button').filter({ hasText: name }).first();
const titleButtons = (page) => top(page).locator('.wu-titlebutton');
const input = (page, name) => control(page, name).locator('input, textarea').first();
const portrait = (viewport) => viewport.height > viewport.width;

async function tables(page, password) {
  await signIn(page, password);
  await tap(page, 'UnimBitBtn1');
  await onTop(page, 'mdlTables');
}

// Opens a table's bill; with a seat number the seat picker's row of that seat.
async function openBill(page, password, name, seat) {
  await tables(page, password);
  await table(page, name).click();
  if (seat !== undefined) {
    await onTop(page, 'mdlChiar');
    await control(page, 'UnimDBGrid1').locator('.wu-row').filter({ hasText: new RegExp(`${seat}$`) }).first().click();
    await tap(page, 'UnimBitBtn1');
  }
  await onTop(page, 'mdlSale');
}

async function billMenu(page) {
  await titleButtons(page).nth(2).click();
  await top(page).locator('.wu-menu-item').first().waitFor();
}

async function menuRows(page) {
  await until(async () => (await control(page, 'mGrid').locator('.wu-row').count()) > 0, 'menu rows');
}

// A borshch tapped on the bar's bill: the line editor of the new line.
async function newLine(page) {
  await openBill(page, '2222', 'Барна стійка');
  const field = control(page, 'SearchText').locator('input');
  await field.fill('Борщ');
  await field.press('Enter');
  const row = control(page, 'mGrid').locator('.wu-row').filter({ hasText: 'Борщ український' });
  await until(async () => (await row.count()) === 1, 'the item');
  await row.click();
  await onTop(page, 'UnimBillrow');
}

// Every cell of a grid, its titles included, lies inside the grid.
async function columnsInside(page, grid) {
  const g = control(page, grid);
  await assertInside(g.locator('.wu-cell'), g, `${grid} columns`, { across: true });
}

// A bill on table 2 whose second line costs `price`, for a total of `total`.
const billOfTable2 = (price, total) => [
  `update DEALERSHIP03 set SALEPRICE = ${price}, SALEPRICEEXPECT = ${price}, SALEPRICEDOC = ${price} where IDKEY = 5103`,
  `update INVOICE03 set SALEAMOUNT = ${total} where IDKEY = 5101`,
];
const bill1140 = billOfTable2(970, 1140);

// The search field offers a box to type in, beside its label and big enough
// for a word.
async function assertTypingBox(page, name) {
  const box = await typingBox(control(page, name));
  assert.ok(box, `${name}: no box to type in`);
  assert.ok(box.width >= 80 && box.height >= 24, `${name}: box of ${box.width}x${box.height}`);
  await assertVisible(control(page, name), name);
}

// Opens the bill menu's payment dialog.
async function payment(page) {
  await billMenu(page);
  await top(page).locator('.wu-menu-item', { hasText: 'Оплата чеку' }).click();
  await onTop(page, 'BillPayment');
}

screenTable(env, {
  'tables screen': {
    open: (page) => tables(page, '1111'),
    async check(page) {
      const red = await textLook(table(page, 'Стіл 2'));
      assert.deepEqual([red.color, red.bold], ['rgb(255, 0, 0)', true], 'open bill: bold red');
      const free = await textLook(table(page, 'Стіл 1'));
      assert.deepEqual([free.color, free.bold], ['rgb(0, 0, 0)', false], 'free table: plain black');
      const badge = table(page, 'Стіл 2').locator('.wu-badge');
      assert.equal((await badge.innerText()).replace(/\s+/g, ' '), '215 Андрій Мельник');
      await assertWhole(badge, 'badge');
      await assertWhole(top(page).locator('.wu-tabpages .wu-button:visible'), 'table captions');
      await top(page).locator('.wu-tab', { hasText: 'Літня тераса' }).click();
      await until(async () => (await shownBox(table(page, 'Т-1'))) !== null, 'terrace tables');
      const green = await textLook(table(page, 'Т-1'));
      assert.deepEqual([green.color, green.bold], ['rgb(0, 128, 0)', true], 'pre-billed: bold green');
      await assertWhole(table(page, 'Т-1').locator('.wu-badge'), 'badge');
    },
  },
  'tables screen, long badge': {
    server: { sql: ['update INVOICE03 set SALEAMOUNT = 1849.75, USERNAME = \'Олександра Костянтинівна Мельниченко\' where IDKEY = 5101'] },
    open: (page) => tables(page, '1111'),
    async check(page) {
      const button = table(page, 'Стіл 2');
      const badge = button.locator('.wu-badge');
      assert.equal((await badge.innerText()).replace(/\s+/g, ' '), '1849.75 Олександра Костянтинівна Мельниченко');
      await assertApart(button.locator('.wu-caption'), badge, 'caption and badge');
      await assertWhole(button, 'caption and badge');
      await assertVisible(button.locator('.wu-caption'), 'caption');
    },
  },
  'open bills': {
    open: async (page) => {
      await signIn(page, '1111');
      await tap(page, 'UnimBitBtn3');
      await onTop(page, 'mdlBills');
      await until(async () => (await control(page, 'GridBills').locator('.wu-row').count()) === 2, 'the shift\'s bills');
    },
    async check(page) {
      const titles = control(page, 'GridBills').locator('.wu-grid-head .wu-cell');
      assert.deepEqual((await titles.allInnerTexts()).map((t) => t.trim()), ['Стіл', 'Місце', 'Сума', 'Співробітник']);
      for (let i = 0; i < (await titles.count()); i++) await assertVisible(titles.nth(i), `column title ${i}`);
      await assertWhole(titles, 'column titles');
      await columnsInside(page, 'GridBills');
    },
  },
  'order screen, long table name': {
    server: { sql: ['update XF_TABLES set TEXT = \'Тераса біля каміна 12\' where IDKEY = 103'] },
    open: (page) => openBill(page, '2222', 'Тераса біля каміна 12', 2),
    async check(page) {
      const title = top(page).locator('ion-title');
      assert.equal((await title.innerText()).replace(/\s+/g, ' ').trim(), 'Тераса біля каміна 12 Місце 2');
      await until(async () => (await lineCount(title)) <= 2, 'caption on at most two lines');
      await assertVisible(title, 'caption');
      await assertWhole(title, 'caption');
      for (let i = 0; i < (await titleButtons(page).count()); i++) await assertVisible(titleButtons(page).nth(i), `title button ${i}`);
    },
  },
  'order screen, menu page': {
    open: (page) => openBill(page, '2222', 'Стіл 3', 2),
    async check(page, viewport) {
      await menuRows(page);
      const title = top(page).locator('ion-title');
      assert.equal((await title.innerText()).trim(), 'Стіл 3 Місце 2');
      await assertVisible(title, 'caption');
      await assertWhole(title, 'caption');
      await assertPictures(titleButtons(page), 'title button');
      for (let i = 0; i < (await titleButtons(page).count()); i++) await assertVisible(titleButtons(page).nth(i), `title button ${i}`);
      await columnsInside(page, 'mGrid');
      await assertTypingBox(page, 'SearchText');
      const head = control(page, 'mGrid').locator('.wu-grid-head');
      if (portrait(viewport)) assert.equal(await shownBox(head), null, 'no column titles upright');
      else await assertVisible(head, 'column titles');
    },
  },
  'order screen, category tree': {
    server: { pos: { OldMenuStyle: 1 } },
    open: (page) => openBill(page, '2222', 'Барна стійка'),
    async check(page) {
      const items = control(page, 'mgroup').locator('.wu-nested-item');
      await until(async () => (await items.count()) > 0, 'categories');
      await items.filter({ hasText: 'Бар' }).first().click();
      await items.filter({ hasText: 'Гарячі напої' }).first().click();
      await menuRows(page);
      await columnsInside(page, 'mGrid');
    },
  },
  'bill menu': {
    open: async (page) => {
      await openBill(page, '2222', 'Барна стійка');
      await billMenu(page);
    },
    async check(page) {
      const items = top(page).locator('.wu-menu-item');
      for (const hidden of ['Print and Close', 'BillSum', 'DivBill'])
        await assertHidden(items.filter({ hasText: hidden }), hidden);
      const shown = [];
      for (let i = 0; i < (await items.count()); i++)
        if (await shownBox(items.nth(i))) shown.push((await items.nth(i).innerText()).trim());
      assert.deepEqual(shown, ['Друк службового чеку', 'Оплата чеку', 'Знижка', 'Друк попереднього чеку', 'Скасувати чек']);
      await assertPictures(items, 'menu item');
      for (let i = 0; i < (await items.count()); i++)
        if (await shownBox(items.nth(i))) await assertVisible(items.nth(i), `menu item ${i}`);
    },
  },
  'order screen, bill page': {
    server: { sql: bill1140 },
    open: async (page) => {
      await openBill(page, '2222', 'Стіл 2', -1);
      await titleButtons(page).nth(4).click();
      await until(async () => (await control(page, 'bGrid').locator('.wu-row').count()) === 2, 'bill lines');
    },
    async check(page) {
      await until(async () => (await input(page, 'TltFld').inputValue()) === '1 140.00', 'total with grouped thousands');
      await assertVisible(control(page, 'TltFld'), 'total');
      await assertVisible(control(page, 'DscFld'), 'discount');
      await columnsInside(page, 'bGrid');
    },
  },
  'line editor': {
    open: newLine,
    async check(page) {
      const quantity = input(page, 'UnimDBNumberEdit2');
      assert.equal(await quantity.inputValue(), '1', 'quantity with up to 6 decimals');
      assert.equal(await input(page, 'UnimDBNumberEdit1').inputValue(), '85.00', 'price in the bill\'s number format');
      // A new line: the quantity has the focus, its text selected, so typing replaces it.
      await until(() => quantity.evaluate((i) => document.activeElement === i && i.selectionStart === 0 &&
        i.selectionEnd === i.value.length && i.value.length > 0), 'quantity focused and selected');
      await page.keyboard.type('5');
      assert.equal(await quantity.inputValue(), '5');
      for (const name of ['UnimBitBtn3', 'UnimBitBtn1', 'UnimBitBtn2'])
        if (await shownBox(control(page, name))) await assertVisible(control(page, name), name);
    },
  },
  'line editor, letters in the quantity': {
    server: { sql: ['update DEALERSHIP03 set QUANTITYFACTOR = 1.5, QUANTITY = 1.5 where IDKEY = 5103'] },
    open: async (page) => {
      await openBill(page, '2222', 'Стіл 2', -1);
      await titleButtons(page).nth(4).click();
      await control(page, 'bGrid').locator('.wu-row').nth(1).click();
      await onTop(page, 'UnimBillrow');
    },
    async check(page) {
      // Letters are refused: the field goes back to its value, shown with no
      // more decimals than the value has.
      const quantity = input(page, 'UnimDBNumberEdit2');
      assert.equal(await quantity.inputValue(), '1.5');
      await quantity.focus();
      await page.keyboard.press('End');
      await page.keyboard.type('kg');
      await until(async () => (await quantity.inputValue()) === '1.5', 'the refused letters give way to 1.5');
    },
  },
  'payment dialog': {
    open: async (page) => {
      await openBill(page, '2222', 'Барна стійка');
      await payment(page);
    },
    async check(page) {
      await until(async () => (await control(page, 'UnimLabel1').innerText()).trim() === 'Готівка', 'a new bill is paid in cash');
      await assertVisible(control(page, 'UnimLabel1'), 'payment type');
      for (const name of ['UnimBitBtn1', 'UnimBitBtn2', 'UnimBitBtn3', 'UnimBitBtn4'])
        await assertVisible(control(page, name), name);
      await assertPictures(top(page).locator('.wu-button'), 'payment button');
    },
  },
  'payment dialog, amounts': {
    server: { sql: billOfTable2(37.5, 207.5) },
    open: async (page) => {
      await openBill(page, '2222', 'Стіл 2', -1);
      await payment(page);
    },
    async check(page) {
      await until(async () => (await input(page, 'UnimDBNumberEdit3').inputValue()) === '207.50', 'to pay in the bill\'s format');
      await input(page, 'UnimDBNumberEdit1').fill('300');
      await until(async () => (await input(page, 'UnimDBNumberEdit2').inputValue()) === '92.50', 'change in the bill\'s format');
      await assertInside(control(page, 'UnimDBNumberEdit2'), control(page, 'UnimFieldSet1'), 'change in its field set');
      await assertVisible(control(page, 'UnimDBNumberEdit2'), 'change');
      for (const name of ['UnimBitBtn3', 'UnimBitBtn4']) await assertVisible(control(page, name), name);
    },
  },
  'discount dialog': {
    open: async (page) => {
      await openBill(page, '2222', 'Барна стійка');
      await billMenu(page);
      await top(page).locator('.wu-menu-item', { hasText: 'Знижка' }).click();
      await onTop(page, 'BillDiscount');
    },
    check: (page) => assertTypingBox(page, 'SearchText'),
  },
});

// ---- the page and the messages the system adds ---------------------------------

test('the page switches Backspace, Tab and Esc off and has a favicon', { timeout: 60000 }, async () => {
  const app = await env.server();
  const page = await openIn(env.browser, app.url, viewports['phone portrait']);
  await withScreenshot(page, 'page keys', async () => {
    const field = control(page, 'mPassword').locator('input');
    await field.focus();
    await page.evaluate(() => {
      window.__keys = [];
      // After the runtime's own listener of the same phase.
      window.addEventListener('keydown', (e) => window.__keys.push([e.key, e.defaultPrevented]), true);
    });
    await page.keyboard.type('12');
    await page.keyboard.press('Backspace');
    assert.equal(await field.inputValue(), '1', 'Backspace deletes inside a field');
    await page.keyboard.press('Tab');
    assert.ok(await field.evaluate((i) => document.activeElement === i), 'Tab does not move the focus');
    await page.keyboard.press('Escape');
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Backspace');
    const prevented = Object.fromEntries(await page.evaluate(() => window.__keys.filter(([k]) => k !== '1' && k !== '2')
      .map(([k, p], i) => [`${k}${i}`, p])));
    assert.deepEqual(prevented, { Backspace0: false, Tab1: true, Escape2: true, Backspace3: true });

    const icon = await page.request.get(new URL('/favicon.ico', app.url).href);
    assert.equal(icon.status(), 200);
    assert.equal(icon.headers()['content-type'], 'image/x-icon');
    const bytes = await icon.body();
    assert.equal(bytes.readUInt16LE(2), 1, 'an icon file');
    assert.equal(bytes.readUInt16LE(4), 13, 'with 13 pictures');
    assert.ok(await page.locator('head link[rel="icon"]').count(), 'the page names it');
  });
  await page.context().close();
});

test('an error the system reports itself reaches the waiter in the session\'s language', { timeout: 90000 }, async () => {
  const app = await env.server();
  const page = await openIn(env.browser, app.url, viewports['phone portrait']);
  await withScreenshot(page, 'error messages', async () => {
    // A quantity the database cannot hold.
    await newLine(page);
    await input(page, 'UnimDBNumberEdit2').fill('99999999999');
    await tap(page, 'UnimBitBtn1');
    assert.match(await messageBox(page), /^Значення поза допустимими межами\s*OK$/);
  });
  await page.context().close();
});

// ---- the session's language and the page's zoom ----------------------------------

// The prompt for the reason of cancelling table 2's line not yet sent.
async function linePrompt(page) {
  await openBill(page, '2222', 'Стіл 2', -1);
  await titleButtons(page).nth(4).click();
  const unsent = control(page, 'bGrid').locator('.wu-row').nth(1);
  await unsent.click();
  await onTop(page, 'UnimBillrow');
  await tap(page, 'UnimBitBtn3');
}

// The prompt shows the message and the buttons in the session's language.
async function assertPrompt(page, message, buttons) {
  const box = page.locator('ion-alert.wu-box:not(.overlay-hidden)');
  await box.waitFor();
  assert.equal((await box.locator('.alert-message').innerText()).trim(), message);
  const shown = box.locator('button.alert-button');
  assert.deepEqual((await shown.allInnerTexts()).map((t) => t.trim().toUpperCase()), buttons.map((t) => t.toUpperCase()));
  for (let i = 0; i < (await shown.count()); i++) await assertVisible(shown.nth(i), `button ${i}`);
}

screenTable(env, {
  'line-cancel prompt in English': {
    cookies: { _lang: '3' },
    open: linePrompt,
    check: (page) => assertPrompt(page, 'Cancel row in the bill', ['OK', 'Cancel']),
  },
  'line-cancel prompt in Hungarian': {
    cookies: { _lang: '2' },
    open: linePrompt,
    check: (page) => assertPrompt(page, 'Pozició visszavonása', ['OK', 'Mégse']),
  },
  'page zoom': {
    open: () => {},
    async check(page, viewport) {
      const content = await page.evaluate(() => [...document.querySelectorAll('meta[name="viewport"]')].pop()?.content);
      assert.match(content, /maximum-scale=10\b/);
      assert.match(content, /user-scalable=yes\b/);
      if (!viewport.mobile) return;
      // A pinch zooms the page on a phone.
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Input.synthesizePinchGesture', { x: 100, y: 200, scaleFactor: 2, gestureSourceType: 'mouse' });
      await until(() => page.evaluate(() => window.visualViewport.scale > 1.5), 'the page zoomed');
    },
  },
});
