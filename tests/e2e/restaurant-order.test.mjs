// The order screen, the line editor, the bill menu and its dialogs in a real
// browser against qx_tablet on a demo database.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, control, phone } from './harness.mjs';
import { assertVisible, settled } from './visual.mjs';
import {
  browserAndServers, tap, text, until, messageBox, top, onTop, table, titleButton, value, rows, openTable, order,
  billMenu, openLineEditor,
} from './system.mjs';

const env = browserAndServers();
const server = env.server;

const billTotal = (page) => value(page, 'TltFld');

// The bar's bill with a chicken Kiev on it (165.00), signed in as `password`.
async function cutletOnTheBar(app, password) {
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, password, 'Барна стійка');
  await order(page, 'Котлета', 'Котлета по-київськи');
  await until(async () => (await billTotal(page)) === '165.00', 'total before discount');
  return page;
}

async function type(page, name, typed) {
  const input = control(page, name).locator('input, textarea').first();
  await input.fill(typed);
  await input.press('Tab');
}

test('items go on the bill; a line is changed and cancelled with a reason', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '2222', 'Барна стійка');
  await order(page, 'Борщ', 'Борщ український з пампушками');
  await until(async () => (await billTotal(page)) === '85.00', 'total of one borshch');
  await titleButton(page, 4);
  await until(async () => (await rows(page, 'bGrid').count()) === 1, 'one line');

  await rows(page, 'bGrid').first().click();
  await onTop(page, 'UnimBillrow');
  assert.ok(await control(page, 'UnimBitBtn3').isVisible(), 'an unsent line can be cancelled');
  await type(page, 'UnimDBNumberEdit2', '0');
  await tap(page, 'UnimBitBtn1');
  assert.equal(await top(page).getAttribute('data-name'), 'UnimBillrow', 'quantity 0 is not saved');
  await type(page, 'UnimDBNumberEdit2', '2');
  await tap(page, 'UnimBitBtn1');
  await onTop(page, 'mdlSale');
  await until(async () => (await billTotal(page)) === '170.00', 'total of two');

  await rows(page, 'bGrid').first().click();
  await onTop(page, 'UnimBillrow');
  await tap(page, 'UnimBitBtn3');
  const prompt = page.locator('ion-alert.wu-box:not(.overlay-hidden)');
  await prompt.waitFor();
  await prompt.locator('textarea').fill("гість 'пішов'");
  await prompt.locator('button.wu-box-ok').click();
  await onTop(page, 'mdlSale');
  await until(async () => (await rows(page, 'bGrid').count()) === 0, 'the line is cancelled');
  await page.context().close();
});

test('a line of an item without price is refused in the waiter\'s language', { timeout: 60000 }, async () => {
  const app = await server({}, ['update COMMODITY set SALEPRICES = null where IDKEY = 1004']);
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '2222', 'Барна стійка');
  await openLineEditor(page, 'Борщ', 'Борщ український з пампушками');
  await tap(page, 'UnimBitBtn1');
  const box = page.locator('ion-alert.wu-box:not(.overlay-hidden)');
  await box.waitFor();
  await settled(page);
  const b = await box.locator('.alert-wrapper').boundingBox();
  assert.ok(b && b.y >= 0 && b.y + b.height <= phone.height && b.x >= 0 && b.x + b.width <= phone.width,
    'the message is inside the screen');
  assert.match(await messageBox(page), /^Рядок не збережено: товар без ціни/);
  assert.equal(await top(page).getAttribute('data-name'), 'UnimBillrow', 'the editor stays open');
  await tap(page, 'UnimBitBtn2');
  await onTop(page, 'mdlSale');
  await page.context().close();
});

test('cash on a bill without total: the change is refused in the waiter\'s language', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '2222', 'Барна стійка');
  await billMenu(page, 'Оплата чеку');
  await onTop(page, 'BillPayment');
  await tap(page, 'UnimBitBtn1');
  await type(page, 'UnimDBNumberEdit1', '100');
  assert.match(await messageBox(page), /^Решту не пораховано: сума до сплати невідома/);
  await tap(page, 'UnimBitBtn4');
  await onTop(page, 'mdlSale');
  await page.context().close();
});

test('discount card, pre-bill and a cash payment with change', { timeout: 60000 }, async () => {
  const page = await cutletOnTheBar(await server({ Vel_Printer1: 'velmora-test-nowhere' }), '1111');

  // A card picked and then cancelled leaves the bill as it was.
  await billMenu(page, 'Знижка');
  await onTop(page, 'BillDiscount');
  const search = control(page, 'SearchText').locator('input');
  await search.fill('гнатюк');
  await search.press('Enter');
  await until(async () => (await rows(page, 'UnimDBGrid1').count()) === 1, 'a card by part of the name');
  await rows(page, 'UnimDBGrid1').first().click();
  await until(async () => (await value(page, 'UnimDBEdit1')) === 'Тарас Гнатюк', 'picked card shown');
  await tap(page, 'UnimBitBtn2');
  await onTop(page, 'mdlSale');
  assert.equal(await billTotal(page), '165.00');
  assert.equal(await value(page, 'DscFld'), '0.00');

  await billMenu(page, 'Знижка');
  await onTop(page, 'BillDiscount');
  await search.fill('1001');
  await search.press('Enter');
  const card = rows(page, 'UnimDBGrid1').filter({ hasText: 'Ольга Петренко' });
  // The grid may still show the earlier search's one row: wait for this answer.
  await until(async () => (await search.inputValue()) === '', 'the search field is emptied');
  await until(async () => (await card.count()) === 1 && (await rows(page, 'UnimDBGrid1').count()) === 1,
    'the card by its number');
  await card.click();
  await until(async () => (await value(page, 'UnimDBEdit1')) === 'Ольга Петренко', 'card holder shown');
  await tap(page, 'UnimBitBtn1');
  await onTop(page, 'mdlSale');
  await until(async () => (await billTotal(page)) === '156.75', 'total with the card\'s 5 %');
  assert.equal(await value(page, 'DscFld'), '5.00');

  await billMenu(page, 'Друк попереднього чеку');
  await billMenu(page, 'Оплата чеку');
  await onTop(page, 'BillPayment');
  await tap(page, 'UnimBitBtn1');
  await until(async () => (await text(page, 'UnimLabel1')) === 'Готівка', 'cash layout');
  await type(page, 'UnimDBNumberEdit1', '200');
  await until(async () => (await value(page, 'UnimDBNumberEdit2')) === '43.25', 'change of 200');
  await tap(page, 'UnimBitBtn3');
  await onTop(page, 'mdlSale');
  await billMenu(page, 'Оплата чеку');
  await onTop(page, 'BillPayment');
  assert.equal(await value(page, 'UnimDBNumberEdit2'), '43.25', 'the change is stored');
  await tap(page, 'UnimBitBtn4');
  await onTop(page, 'mdlSale');

  await top(page).locator('.wu-close').click();
  await onTop(page, 'mdlTables');
  const badge = await table(page, 'Барна стійка').locator('.wu-badge').innerText();
  assert.equal(badge, '156.75 Олена Коваль');
  const colour = await table(page, 'Барна стійка').locator('.wu-caption').evaluate((e) => getComputedStyle(e).color);
  assert.equal(colour, 'rgb(0, 128, 0)', 'pre-billed: green');
  await page.context().close();
});

test('a cleared bill discount counts as none: the bill keeps its prices and its table', { timeout: 60000 }, async () => {
  const page = await cutletOnTheBar(await server(), '2222');

  const discount = async (typed) => {
    await billMenu(page, 'Знижка');
    await onTop(page, 'BillDiscount');
    await type(page, 'UnimDBNumberEdit1', typed);
    await tap(page, 'UnimBitBtn1');
    await onTop(page, 'mdlSale');
  };
  await discount('10');
  await until(async () => (await billTotal(page)) === '148.50', 'total with 10 %');
  await discount('');
  await until(async () => (await billTotal(page)) === '165.00', 'the full price again');
  assert.equal(await value(page, 'DscFld'), '0.00');
  await titleButton(page, 4);
  await until(async () => (await rows(page, 'bGrid').count()) === 1, 'the line');
  const line = rows(page, 'bGrid').first();
  await assertVisible(line, 'the bill line');
  await assertVisible(control(page, 'TltFld'), 'the bill\'s total');
  assert.match(await line.innerText(), /165/, 'the line keeps its price');

  await top(page).locator('.wu-close').click();
  await onTop(page, 'mdlTables');
  const badge = table(page, 'Барна стійка').locator('.wu-badge');
  await assertVisible(badge, 'the table\'s badge');
  assert.match(await badge.innerText(), /^165 Андрій Мельник$/, 'the table still shows its bill');
  await page.context().close();
});

test('a field tapped as its dialog opens keeps the focus the dialog gives its search', { timeout: 60000 }, async () => {
  const page = await cutletOnTheBar(await server(), '2222');
  // The waiter is quicker than the focus the dialog sends to its search
  // field: the discount field takes the focus as soon as it is drawn.
  await page.evaluate(() => {
    const observer = new MutationObserver(async () => {
      const input = document.querySelector('[data-name="BillDiscount"] [data-name="UnimDBNumberEdit1"] ion-input');
      if (!input) return;
      observer.disconnect();
      await customElements.whenDefined('ion-input');
      (await input.getInputElement()).focus();
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
  await billMenu(page, 'Знижка');
  await onTop(page, 'BillDiscount');
  await new Promise((r) => setTimeout(r, 500));
  const kept = await control(page, 'UnimDBNumberEdit1').evaluate((field) => field.contains(document.activeElement));
  assert.ok(kept, 'the discount field keeps the focus');
  await page.keyboard.insertText('10');
  await tap(page, 'UnimBitBtn1');
  await onTop(page, 'mdlSale');
  await until(async () => (await billTotal(page)) === '148.50', 'total with 10 %');
  await page.context().close();
});

test('kitchen tickets mark lines sent; pre-bill and cancel need their rights', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '2222', 'Стіл 2', { seats: true });
  await billMenu(page, 'Друк попереднього чеку');
  assert.match(await messageBox(page), /.+/, 'a line not sent needs SAVEINVOICENOTPRINTED');

  await billMenu(page, 'Друк службового чеку');
  await titleButton(page, 4);
  await until(async () => (await rows(page, 'bGrid').count()) === 2, 'two lines');
  await rows(page, 'bGrid').nth(1).click();
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await top(page).getAttribute('data-name'), 'mdlSale', 'a sent line opens nothing');

  await billMenu(page, 'Скасувати чек');
  const ask = page.locator('ion-alert.wu-box:not(.overlay-hidden)');
  await ask.waitFor();
  assert.match(await ask.innerText(), /Скасувати чек\? Ви впевнені\?/);
  await ask.locator('button.wu-box-yes').click();
  await onTop(page, 'mdlTables');
  await until(async () => (await table(page, 'Стіл 2').locator('.wu-badge').innerText()) === '', 'the table is free');
  await page.context().close();
});

test('a plain card payment is recorded; cancel leaves it as it was', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '2222', 'Стіл 2', { seats: true });
  await billMenu(page, 'Оплата чеку');
  await onTop(page, 'BillPayment');
  await tap(page, 'UnimBitBtn2');
  await until(async () => (await text(page, 'UnimLabel1')) === 'Кредитна картка', 'card layout');
  assert.ok(!(await control(page, 'UnimDBNumberEdit1').isVisible()), 'no cash amount for a card');
  await tap(page, 'UnimBitBtn3');
  await onTop(page, 'mdlSale');

  await billMenu(page, 'Оплата чеку');
  await onTop(page, 'BillPayment');
  assert.equal(await text(page, 'UnimLabel1'), 'Кредитна картка', 'the card payment is stored');
  await tap(page, 'UnimBitBtn1');
  await until(async () => control(page, 'UnimDBNumberEdit1').isVisible(), 'cash layout');
  await tap(page, 'UnimBitBtn4');
  await onTop(page, 'mdlSale');
  await billMenu(page, 'Оплата чеку');
  await onTop(page, 'BillPayment');
  assert.equal(await text(page, 'UnimLabel1'), 'Кредитна картка', 'cancel kept the card payment');
  await page.context().close();
});

test('the tree style walks the categories to a leaf and searches by three letters', { timeout: 60000 }, async () => {
  const app = await server({ OldMenuStyle: 1 });
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '2222', 'Барна стійка');
  assert.ok(!(await control(page, 'mDepots').isVisible()), 'no category combo in the tree style');
  const items = control(page, 'mgroup').locator('.wu-nested-item');
  await until(async () => (await items.allInnerTexts()).includes('Бар'), 'top-level categories');
  await items.filter({ hasText: 'Бар' }).first().click();
  await items.filter({ hasText: 'Гарячі напої' }).first().click();
  await until(async () => (await rows(page, 'mGrid').allInnerTexts()).some((t) => t.includes('Капучино')), 'the leaf\'s items');

  const field = control(page, 'SearchText').locator('input');
  await field.fill('Бо');
  await field.press('Enter');
  assert.ok((await rows(page, 'mGrid').allInnerTexts()).some((t) => t.includes('Капучино')), 'two letters search nothing');
  await field.fill('Борщ');
  await field.press('Enter');
  await until(async () => (await rows(page, 'mGrid').count()) === 1, 'the search result');
  assert.match(await rows(page, 'mGrid').first().innerText(), /Борщ український/);
  assert.equal(await field.inputValue(), '', 'the tree style empties the search field');
  await page.context().close();
});

// Answers every reason prompt that shows, the top one first; returns how many.
async function answerPrompts(page, reason) {
  let count = 0;
  for (;;) {
    const prompt = page.locator('ion-alert.wu-box:not(.overlay-hidden)').last();
    try {
      await prompt.waitFor({ timeout: 1500 });
    } catch {
      return count;
    }
    const id = await prompt.getAttribute('data-box');
    const box = page.locator(`ion-alert.wu-box[data-box="${id}"]`);
    await box.locator('textarea').fill(reason);
    await box.locator('button.wu-box-ok').click();
    await box.waitFor({ state: 'hidden' });
    count++;
  }
}

// A double tap on "Вилучити" before the reason prompt shows: the browser
// masks the second tap (and the server refuses one that gets through).
const secondTaps = [
  ['a double tap', async (page) => {
    await control(page, 'UnimBitBtn3').locator('ion-button, .wu-button-inner').first().dblclick();
  }],
];

for (const [how, tapTwice] of secondTaps) {
  test(`${how} on the cancel-line button cancels that line only`, { timeout: 60000 }, async () => {
    const app = await server();
    const page = await openPage(env.browser, app.url, phone);
    await openTable(page, '2222', 'Барна стійка');
    await order(page, 'Борщ', 'Борщ український з пампушками');
    await order(page, 'Котлета', 'Котлета по-київськи');
    await titleButton(page, 4);
    await until(async () => (await rows(page, 'bGrid').count()) === 2, 'two lines');
    const tapped = await rows(page, 'bGrid').first().innerText();
    const kept = await rows(page, 'bGrid').nth(1).innerText();

    await rows(page, 'bGrid').first().click();
    await onTop(page, 'UnimBillrow');
    await tapTwice(page);
    const box = page.locator('ion-alert.wu-box:not(.overlay-hidden)').first();
    await box.waitFor();
    await settled(page);
    const b = await box.boundingBox();
    assert.ok(b && b.y >= 0 && b.y + b.height <= phone.height, 'the prompt is inside the screen');
    assert.equal(await answerPrompts(page, 'гість пішов'), 1, 'one reason prompt');
    await onTop(page, 'mdlSale');
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await rows(page, 'bGrid').count(), 1, 'one line left');
    assert.equal(await rows(page, 'bGrid').first().innerText(), kept);
    assert.notEqual(kept, tapped);
    await page.context().close();
  });
}
