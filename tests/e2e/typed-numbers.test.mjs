// Numbers as a waiter or a stock clerk types them on a phone held upright:
// one key at a time, at a finger's pace. What is typed stays in the field as
// typed while the server answers each key, reaches the bill or the stock
// document as meant, and a text that is no plain number, or a number the
// field cannot take, is refused with a message while the field keeps its
// value.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { openPage, control, phone, binDir } from './harness.mjs';
import {
  browserAndServers, until, top, onTop, tap, value, order, openTable, openLineEditor, billMenu, messageBox,
  signIn, search, rows, titleButton, querySql,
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

// ---- the stock clerk's number fields ----------------------------------------

// Each line dialog of the stock edition: the list it is reached from, the
// document's contents form, the item searched, the dialog, the button that
// cancels it, and the table its lines are stored in.
const stockDocs = {
  inventory: { list: 'InvList', contents: 'mdlDocInside', item: '101', dialog: 'frmDocInside', cancel: 'UnimBitBtn2',
    table: 'INVENTORYDATA' },
  transfer: { list: 'UnimBitBtn2', contents: 'mdlDocInside', item: '105', dialog: 'frmDocInside', cancel: 'UnimBitBtn2',
    table: 'DEALERSHIP05' },
  writeOff: { list: 'UnimBitBtn4', contents: 'mdlDocInside', item: '105', dialog: 'frmDocInside', cancel: 'UnimBitBtn2',
    table: 'DEALERSHIP04' },
  receipt: { list: 'Inv01List', contents: 'mdlInvoice01Data', item: 'Кефір', dialog: 'frmInv01DataEdit',
    cancel: 'UnimBitBtn2', table: 'DEALERSHIP01' },
};

async function clerkPage() {
  const app = await env.server({ POSLumboVelmora: 'lumbo' });
  const page = await openPage(env.browser, app.url, phone);
  await signIn(page, '3333');
  return { app, page };
}

// Today's document of a kind, a new line for its item: the line dialog.
async function newStockLine(page, doc) {
  await tap(page, doc.list);
  await onTop(page, 'mdlDocList');
  await until(async () => (await rows(page, 'DBListDoc').count()) === 1, `${doc.list}: today's document`);
  await rows(page, 'DBListDoc').first().click();
  await onTop(page, doc.contents);
  await search(page, doc.item);
  await onTop(page, doc.dialog);
}

async function backToClerkMenu(page, doc) {
  await onTop(page, doc.contents);
  for (const form of ['mdlDocList', 'MainmForm']) {
    await top(page).locator('.wu-close').click();
    await onTop(page, form);
  }
}

// What each kind of document holds in its newest line.
const newestLine = (doc, columns) => `select first 1 ${columns.join(', ')} from ${doc.table} order by idkey desc`;
const lineCount = (doc) => `select count(*) as N from ${doc.table}`;

// Each number field of the clerk, what is typed into it, at what pace, and
// the column that stores it.
const stockFields = [
  { doc: stockDocs.inventory, typed: { FldSet_0_quantity: '12.5' }, columns: { FldSet_0_quantity: 'QUANTITYINDEPOT' },
    delay: 80 },
  { doc: stockDocs.transfer, typed: { FldSet_1_Quantity: '2,5' }, columns: { FldSet_1_Quantity: 'QUANTITY' },
    delay: 250 },
  { doc: stockDocs.writeOff, typed: { FldSet_2_quantity: '0.5' }, columns: { FldSet_2_quantity: 'QUANTITY' },
    delay: 400 },
  { doc: stockDocs.receipt,
    typed: { UnimDBNumberEdit1: '17.25', UnimDBNumberEdit3: '300.50', UnimDBNumberEdit2: '12.5' },
    columns: { UnimDBNumberEdit1: 'DELIVERYPRICEEXPECT', UnimDBNumberEdit3: 'SALEPRICEDOC', UnimDBNumberEdit2: 'QUANTITY' },
    delay: 250 },
];
const asNumber = (typed) => Number(typed.replace(',', '.'));

test('a clerk\'s quantities, costs and prices typed key by key stay as typed and are stored as typed',
  { timeout: 240000 }, async () => {
    const { app, page } = await clerkPage();
    for (const f of stockFields) {
      await newStockLine(page, f.doc);
      for (const [field, typed] of Object.entries(f.typed)) {
        await typeSlowly(page, field, typed, f.delay);
        await inView(page, input(page, field), field);
        assert.equal(await input(page, field).inputValue(), typed, `${field}: as typed`);
      }
      // A field left shows its number with the field's decimals ("300.5").
      for (const [field, typed] of Object.entries(f.typed)) {
        assert.equal(asNumber(await input(page, field).inputValue()), asNumber(typed), `${field}: the typed number`);
      }
      await tap(page, 'UnimBitBtn1');
      await backToClerkMenu(page, f.doc);
    }
    await page.context().close();
    await app.stop(async (database) => {
      for (const f of stockFields) {
        const [line] = await querySql(database, newestLine(f.doc, Object.values(f.columns)));
        for (const [field, column] of Object.entries(f.columns)) {
          assert.equal(Number(line[column]), asNumber(f.typed[field]), `${f.doc.table}.${column} stored as typed`);
        }
      }
    });
  });

// The line counts of a fresh demo database of the stock edition.
async function freshLineCounts() {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'qx-db-'));
  const database = path.join(folder, 'demo.fdb');
  await promisify(execFile)(path.join(binDir, 'mkdemodb'), [database]);
  const counts = await lineCounts(database);
  await fs.rm(folder, { recursive: true, force: true });
  return counts;
}

async function lineCounts(database) {
  const counts = {};
  for (const doc of Object.values(stockDocs)) counts[doc.table] = (await querySql(database, lineCount(doc)))[0].N;
  return counts;
}

test('a clerk\'s text that is no plain number is refused with a message, the field keeps its value and nothing is written',
  { timeout: 240000 }, async () => {
    const { app, page } = await clerkPage();
    // Typed in full, key by key: the first key that makes no plain number is
    // refused, and the field keeps what it held before that key.
    const texts = [{ typed: '1e20', kept: '1' }, { typed: '2.5.1', kept: '2.5' }];
    for (const f of stockFields) {
      await newStockLine(page, f.doc);
      for (const field of Object.keys(f.typed)) {
        for (const t of texts) {
          await typeSlowly(page, field, t.typed, f.delay);
          assert.match(await refusal(page), /^Це не число/, `${field} ${t.typed}`);
          assert.equal(await input(page, field).inputValue(), t.kept, `${field} ${t.typed}: the field keeps its value`);
        }
      }
      await tap(page, f.doc.cancel);
      await backToClerkMenu(page, f.doc);
    }
    await page.context().close();
    const fresh = await freshLineCounts();
    await app.stop(async (database) => assert.deepEqual(await lineCounts(database), fresh, 'no line written'));
  });
