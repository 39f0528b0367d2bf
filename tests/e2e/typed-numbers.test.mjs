// Numbers as a waiter types them on a phone held upright: one key at a time,
// at a finger's pace. What is typed stays in the field as typed while the
// server answers each key, reaches the bill as meant, and a text that is no
// plain number, or a number the field cannot take, is refused with a message
// while the field keeps its value.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, control, phone } from './harness.mjs';
import {
  browserAndServers, until, top, onTop, tap, value, order, openTable, openLineEditor, billMenu, messageBox,
} from './system.mjs';

const env = browserAndServers();
const input = (page, name) => control(page, name).locator('input').first();
// A number as a field shows it, its thousands set apart by blanks.
const amount = async (page, name) => Number((await value(page, name)).replace(/\s/g, ''));
const shownBox = (page) => page.locator('ion-alert.wu-box:not(.overlay-hidden)');

// The order screen of the bar's bill with one cutlet (165.00) on it.
async function cutletBill() {
  const app = await env.server({});
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '1111', 'Барна стійка');
  await order(page, 'Котлета', 'Котлета по-київськи');
  await until(async () => await amount(page, 'TltFld') > 0, 'the cutlet on the bill');
  return page;
}

// Taps the field, selects what it shows and types the text key by key.
async function typeSlowly(page, name, text, delay) {
  const field = input(page, name);
  await field.tap();
  await field.selectText();
  await field.pressSequentially(text, { delay });
}

async function inView(page, locator, what) {
  const b = await locator.boundingBox();
  assert.ok(b && b.y >= 0 && b.y + b.height <= phone.height && b.x >= 0 && b.x + b.width <= phone.width,
    `${what} inside the screen`);
}

const dialogs = {
  payment: async (page) => {
    await billMenu(page, 'Оплата чеку');
    await onTop(page, 'BillPayment');
    await tap(page, 'UnimBitBtn1');  // cash
    await control(page, 'UnimDBNumberEdit1').waitFor();
  },
  discount: async (page) => {
    await billMenu(page, 'Знижка');
    await onTop(page, 'BillDiscount');
  },
};

// Each field, what is typed into it, and what the bill shows for it once
// the server has taken every key.
const fields = [
  { what: 'cash', open: dialogs.payment, field: 'UnimDBNumberEdit1', typed: '300.50',
    taken: async (page, total) => await amount(page, 'UnimDBNumberEdit2') === 300.5 - total },
  { what: 'cash with a comma', open: dialogs.payment, field: 'UnimDBNumberEdit1', typed: '512,5',
    taken: async (page, total) => await amount(page, 'UnimDBNumberEdit2') === 512.5 - total },
  { what: 'many digits of cash', open: dialogs.payment, field: 'UnimDBNumberEdit1', typed: '99999999999',
    taken: async (page, total) => await amount(page, 'UnimDBNumberEdit2') === 99999999999 - total },
  { what: 'line quantity', open: (page) => openLineEditor(page, 'Котлета', 'Котлета по-київськи'),
    field: 'UnimDBNumberEdit2', typed: '2.5', save: 'UnimBitBtn1',
    taken: async (page, total) => await amount(page, 'TltFld') === total + 2.5 * 165 },
  { what: 'line quantity below one', open: (page) => openLineEditor(page, 'Котлета', 'Котлета по-київськи'),
    field: 'UnimDBNumberEdit2', typed: '0.5', save: 'UnimBitBtn1',
    taken: async (page, total) => await amount(page, 'TltFld') === total + 0.5 * 165 },
  { what: 'discount', open: dialogs.discount, field: 'UnimDBNumberEdit1', typed: '12.5', save: 'UnimBitBtn1',
    taken: async (page) => {
      await dialogs.discount(page);
      const shown = await input(page, 'UnimDBNumberEdit1').inputValue();
      await tap(page, 'UnimBitBtn2');
      await onTop(page, 'mdlSale');
      return shown === '12.5';
    } },
];

for (const delay of [80, 250, 400]) {
  test(`numbers typed key by key ${delay} ms apart stay as typed and reach the bill`, { timeout: 180000 },
    async () => {
      const page = await cutletBill();
      for (const f of fields) {
        const total = await amount(page, 'TltFld');
        await f.open(page);
        await typeSlowly(page, f.field, f.typed, delay);
        await inView(page, input(page, f.field), f.what);
        if (f.save) {
          assert.equal(await input(page, f.field).inputValue(), f.typed, `${f.what}: as typed`);
          await tap(page, f.save);
          await onTop(page, 'mdlSale');
        }
        await until(() => f.taken(page, total), `${f.what} taken as ${f.typed}`);
        if (!f.save) {
          assert.equal(await input(page, f.field).inputValue(), f.typed, `${f.what}: as typed`);
          await tap(page, 'UnimBitBtn4');  // cancel
          await onTop(page, 'mdlSale');
        }
      }
      await page.context().close();
    });
}

// The message of a refused number, read on the screen and closed.
async function refusal(page) {
  await shownBox(page).waitFor();
  await inView(page, shownBox(page).locator('.alert-wrapper'), 'the message');
  return messageBox(page);
}

test('a text that is no plain number, or a number the field cannot take, is refused and the field keeps its value',
  { timeout: 120000 }, async () => {
    const page = await cutletBill();
    // Typed up to the key that is refused.
    const notANumber = /^Це не число/;
    const outOfRange = /^Значення поза допустимими межами/;
    const cases = [
      { open: dialogs.payment, typed: '1e', kept: '1', message: notANumber },
      { open: dialogs.payment, typed: '2.5.', kept: '2.5', message: notANumber },
      { open: dialogs.payment, typed: '12a', kept: '12', message: notANumber },
      { open: dialogs.payment, typed: '99999999999999999', kept: '9999999999999999', message: outOfRange },
      { open: dialogs.discount, typed: '150', kept: '15', message: outOfRange },
      { open: dialogs.discount, typed: '-5', kept: '-', message: outOfRange },
    ];
    for (const c of cases) {
      await c.open(page);
      await typeSlowly(page, 'UnimDBNumberEdit1', c.typed, 150);
      assert.match(await refusal(page), c.message, c.typed);
      const kept = await input(page, 'UnimDBNumberEdit1').inputValue();
      assert.equal(kept, c.kept, `${c.typed}: the field keeps its value`);
      await tap(page, c.open === dialogs.payment ? 'UnimBitBtn4' : 'UnimBitBtn2');  // cancel
      await onTop(page, 'mdlSale');
    }
    assert.equal(await top(page).getAttribute('data-name'), 'mdlSale');
    await page.context().close();
  });
