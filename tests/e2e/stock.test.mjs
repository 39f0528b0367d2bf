// The stock document screens in a real browser against qx_tablet on a demo
// database of the stock edition, signed in as the clerk: document lists by
// kind and date, a new document with its header, item search by code,
// barcode and name, adding and editing lines, the price check and a goods
// receipt with its prices.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, control, phone, tablet } from './harness.mjs';
import { settled } from './visual.mjs';
import { browserAndServers, tap, until, messageBox, signIn, search, openTable } from './system.mjs';

const env = browserAndServers();

async function stockPage(viewport = phone, pos = {}) {
  const app = await env.server({ POSLumboVelmora: 'lumbo', ...pos });
  const page = await openPage(env.browser, app.url, viewport);
  await signIn(page, '3333');
  return page;
}

const top = (page) => page.locator('.wu-form.wu-top');
const caption = async (page) => (await top(page).locator('ion-title').first().innerText()).trim();

async function onForm(page, name) {
  await page.waitForSelector(`.wu-form.wu-top[data-name="${name}"]`, { timeout: 10000 });
}

async function titleButton(page, index) {
  await top(page).locator(`.wu-titlebutton[data-index="${index}"]`).click();
}

function rows(page, grid) {
  return control(page, grid).locator('.wu-row');
}

// The rows as the clerk reads them. A row whose page is not drawn yet reads
// without the breaks between its cells, so the rows are read once drawn.
async function rowTexts(page, grid) {
  const drawn = () => rows(page, grid).evaluateAll((all) =>
    all.every((row) => row.checkVisibility()) && all.map((row) => row.innerText));
  const texts = await until(drawn, `${grid}: its rows drawn`);
  return texts.map((t) => t.replace(/\s+/g, ' ').trim());
}

function input(page, name) {
  return control(page, name).locator('input, textarea').first();
}

async function typeNumber(page, name, value) {
  const field = input(page, name);
  await field.fill(value);
}

test('lists the documents of a kind and a date; an empty date shows none', { timeout: 60000 }, async () => {
  const page = await stockPage(tablet);
  const cases = [
    ['InvList', 'Інвентаризація', /Ресторан "Калина".*1008/],
    ['UnimBitBtn2', 'Переміщення', /Центральний склад.*Ресторан "Калина".*350/],
    ['UnimBitBtn4', 'Списання', /Ресторан "Калина".*73\.8/],
    ['Inv01List', 'Прихід', /ПП "Молочний край".*Ресторан "Калина".*850/],
  ];
  for (const [button, title, row] of cases) {
    await tap(page, button);
    await onForm(page, 'mdlDocList');
    assert.equal(await caption(page), title);
    await until(async () => (await rowTexts(page, 'DBListDoc')).length === 1, `${title}: one document today`);
    assert.match((await rowTexts(page, 'DBListDoc'))[0], row);
    const yesterday = new Date(Date.now() - 86400000).toISOString().slice(0, 10);
    await control(page, 'DatePicker').locator('input[type=date]').fill(yesterday);
    await until(async () => (await rows(page, 'DBListDoc').count()) === 0, `${title}: none yesterday`);
    if (button === 'InvList') {
      await page.setViewportSize({ width: 900, height: 700 });
      await until(async () => (await caption(page)) === 'Список документів', 'the inventory list after a resize');
    }
    await top(page).locator('.wu-close').click();
    await onForm(page, 'MainmForm');
  }
  await page.context().close();
});

test('a new inventory count: header, a line found by code, edited from the lines page', { timeout: 60000 }, async () => {
  const page = await stockPage(phone);
  await tap(page, 'InvList');
  await onForm(page, 'mdlDocList');
  await titleButton(page, 1);
  await onForm(page, 'frmDocList');
  assert.equal(await caption(page), 'Новий (Інвентаризація)');
  const depot = control(page, 'FldSet_0_Depot').locator('select');
  assert.equal(await depot.evaluate((s) => s.options[s.selectedIndex]?.text), 'Ресторан "Калина"');
  await input(page, 'FldSet_0_description').fill('Перевірка полиці');
  await tap(page, 'UnimBitBtn1');

  await onForm(page, 'mdlDocInside');
  assert.equal(await caption(page), 'Інвентаризація');
  await search(page, '101');
  await onForm(page, 'frmDocInside');
  assert.equal(await caption(page), 'Новий');
  assert.ok(!(await control(page, 'UnimBitBtn3').isVisible()), 'no delete button for a new line');
  assert.equal(await input(page, 'FldSet_0_text').inputValue(), 'Цукор білий');
  assert.equal(Number(await input(page, 'FldSet_0_quantity').inputValue()), 25, 'starts from the stock');
  await typeNumber(page, 'FldSet_0_quantity', '23');
  await input(page, 'FldSet_0_quantity').press('Enter');

  await onForm(page, 'mdlDocInside');
  await titleButton(page, 2);
  await until(async () => (await rowTexts(page, 'DataGrid')).join('|').includes('23'), 'the counted line');
  assert.match((await rowTexts(page, 'DataGrid'))[0], /101 Цукор білий 4820000000011 35 23/);

  await rows(page, 'DataGrid').first().click();
  await onForm(page, 'frmDocInside');
  assert.equal(await caption(page), 'Редагування');
  assert.ok(await control(page, 'UnimBitBtn3').isVisible(), 'delete button for an existing line');
  assert.equal(await input(page, 'FldSet_0_text').inputValue(), 'Цукор білий 4820000000011', 'name and barcode');
  await typeNumber(page, 'FldSet_0_quantity', '24,5');
  await tap(page, 'UnimBitBtn1');
  await onForm(page, 'mdlDocInside');
  await until(async () => (await rowTexts(page, 'DataGrid'))[0]?.endsWith('24.5'), 'the corrected count');

  await top(page).locator('.wu-close').click();
  await onForm(page, 'mdlDocList');
  await until(async () => (await rowTexts(page, 'DBListDoc')).some((r) => /857\.5/.test(r)), 'the new total in the list');
  await page.context().close();
});

test('a write-off finds items by barcode, extra barcode and name; cancel and delete', { timeout: 60000 }, async () => {
  const page = await stockPage(phone);
  await tap(page, 'UnimBitBtn4');
  await onForm(page, 'mdlDocList');
  await rows(page, 'DBListDoc').first().click();
  await onForm(page, 'mdlDocInside');
  assert.equal(await caption(page), 'Списання');

  await search(page, '4820000000059');
  await onForm(page, 'frmDocInside');
  assert.match(await input(page, 'FldSet_2_text').inputValue(), /Сік яблучний/);
  await tap(page, 'UnimBitBtn2');
  await onForm(page, 'mdlDocInside');

  await search(page, '4820000000097');
  await onForm(page, 'frmDocInside');
  assert.match(await input(page, 'FldSet_2_text').inputValue(), /Цукор білий/);
  await typeNumber(page, 'FldSet_2_quantity', '2');
  await tap(page, 'UnimBitBtn1');
  await onForm(page, 'mdlDocInside');

  await search(page, 'кефір');
  await until(async () => (await rows(page, 'SearchGrid').count()) === 0, 'no stock of kefir in the depot');
  await search(page, 'Молоко');
  await onForm(page, 'frmDocInside');
  await typeNumber(page, 'FldSet_2_quantity', '1');
  await tap(page, 'UnimBitBtn1');
  await onForm(page, 'mdlDocInside');

  await titleButton(page, 2);
  await until(async () => (await rows(page, 'DataGrid').count()) === 3, 'milk, sugar and milk again');
  await rows(page, 'DataGrid').filter({ hasText: 'Цукор' }).click();
  await onForm(page, 'frmDocInside');
  await tap(page, 'UnimBitBtn3');
  await onForm(page, 'mdlDocInside');
  await until(async () => (await rows(page, 'DataGrid').count()) === 2, 'sugar deleted');
  assert.ok(!(await rowTexts(page, 'DataGrid')).some((r) => r.includes('Цукор')));
  await page.context().close();
});

test('a transfer starts without a receiving depot; without the dialog every scan posts one piece', { timeout: 60000 }, async () => {
  const page = await stockPage(phone, { ShowDialog: 0 });
  await tap(page, 'UnimBitBtn2');
  await onForm(page, 'mdlDocList');
  await titleButton(page, 1);
  await onForm(page, 'frmDocList');
  const labels = await top(page).locator('[data-name^="FldSet_1_depot"]').evaluateAll((els) => els.map((e) => e.dataset.name));
  assert.deepEqual(labels, ['FldSet_1_depotin', 'FldSet_1_depotout'], 'receiving depot above the sending one');
  const depotIn = control(page, 'FldSet_1_depotin').locator('select');
  assert.equal(await depotIn.inputValue(), '', 'no receiving depot yet');
  await depotIn.selectOption({ label: 'Магазин "Калина"' });
  await tap(page, 'UnimBitBtn1');
  await onForm(page, 'mdlDocInside');
  assert.equal(await caption(page), 'Переміщення');

  await search(page, '105');
  await search(page, '105');
  await titleButton(page, 2);
  await until(async () => (await rows(page, 'DataGrid').count()) === 2, 'two scans, two lines');
  for (const row of await rowTexts(page, 'DataGrid')) assert.match(row, /Сік яблучний.* 42 1$/);
  await page.context().close();
});

test('without the dialog a tap on a counted line keeps its count', { timeout: 60000 }, async () => {
  const page = await stockPage(phone, { ShowDialog: 0 });
  await tap(page, 'InvList');
  await onForm(page, 'mdlDocList');
  await rows(page, 'DBListDoc').first().click();
  await onForm(page, 'mdlDocInside');
  await titleButton(page, 2);
  await until(async () => (await rows(page, 'DataGrid').count()) === 2, 'the two counted lines');
  await rows(page, 'DataGrid').filter({ hasText: 'Цукор' }).click();
  await titleButton(page, 1);
  await titleButton(page, 2);
  await until(async () => (await rows(page, 'DataGrid').count()) === 2, 'the lines again');
  let seen = [];
  const sugar24 = async () => (seen = await rowTexts(page, 'DataGrid')).some((r) => / Цукор білий .* 35 24$/.test(r));
  await until(sugar24, 'sugar still counts 24').catch((e) => assert.fail(`${e.message} ${JSON.stringify(seen)}`));
  assert.equal(await page.locator('.wu-form.wu-modal').count(), 0, 'no line dialog');
  await page.context().close();
});

test('the price check shows price, stock and colour and adds nothing', { timeout: 60000 }, async () => {
  const page = await stockPage(tablet);
  await tap(page, 'UnimBitBtn5');
  await onForm(page, 'mdlPriceChecker');
  assert.equal(await caption(page), 'Перевірка ціни');
  await search(page, '48200001');
  await until(async () => (await rows(page, 'SearchGrid').count()) > 0, 'the water found by its extra barcode');
  const found = await rows(page, 'SearchGrid').count();
  const [first] = await rowTexts(page, 'SearchGrid');
  assert.match(first, /^104 Вода мінеральна 1,5 л 4820000000042 19\.5 -?\d+ Синій$/);
  assert.equal(await control(page, 'SearchGrid').locator('.wu-row font[color="#0000FF"]').first().innerText(), 'Синій');
  await rows(page, 'SearchGrid').first().click();
  await search(page, 'x');
  assert.equal(await rows(page, 'SearchGrid').count(), found, 'one character does not search');
  assert.equal(await page.locator('.wu-form.wu-modal').count(), 0, 'no line dialog');
  await page.context().close();
});

test('a goods receipt: prices are checked, a line is added and edited', { timeout: 60000 }, async () => {
  const page = await stockPage(phone);
  await tap(page, 'Inv01List');
  await onForm(page, 'mdlDocList');
  await rows(page, 'DBListDoc').first().click();
  await onForm(page, 'mdlInvoice01Data');
  assert.match(await caption(page), /^ПП "Молочний край" № \S+$/);

  await search(page, 'Кефір');
  await onForm(page, 'frmInv01DataEdit');
  assert.equal(await caption(page), 'Новий');
  assert.ok(!(await control(page, 'UnimBitBtn3').isVisible()));
  assert.equal(Number(await input(page, 'UnimDBNumberEdit1').inputValue()), 18, 'catalogue cost price');
  assert.equal(Number(await input(page, 'UnimDBNumberEdit3').inputValue()), 24.9, 'catalogue sale price');
  assert.equal(await input(page, 'UnimDBNumberEdit2').inputValue(), '', 'no quantity yet');
  const cases = [
    ['UnimDBNumberEdit1', '0'],
    ['UnimDBNumberEdit3', '-1'],
    ['UnimDBNumberEdit2', '0'],
  ];
  for (const [field, bad] of cases) {
    const good = await input(page, field).inputValue();
    await typeNumber(page, field, bad);
    await tap(page, 'UnimBitBtn1');
    await onForm(page, 'frmInv01DataEdit');
    await until(async () => control(page, field).evaluate((e) => e.contains(document.activeElement)), `${field} focused`);
    await typeNumber(page, field, good || '12');
  }
  await typeNumber(page, 'UnimDBNumberEdit1', '17.5');
  await typeNumber(page, 'UnimDBNumberEdit3', '0');
  await tap(page, 'UnimBitBtn1');
  await onForm(page, 'mdlInvoice01Data');

  await titleButton(page, 2);
  await until(async () => (await rows(page, 'DataGrid').count()) === 3, 'the new line among the receipt lines');
  const line = rows(page, 'DataGrid').filter({ hasText: '17.5' });
  assert.match((await line.innerText()).replace(/\s+/g, ' '), /Кефір 1% 0,5 л 17\.5\d* 12/);
  await line.locator('.wu-disclose').click();
  await onForm(page, 'frmInv01DataEdit');
  assert.equal(await caption(page), 'Редагування');
  assert.ok(await control(page, 'UnimBitBtn3').isVisible());
  await typeNumber(page, 'UnimDBNumberEdit2', '14');
  await tap(page, 'UnimBitBtn1');
  await onForm(page, 'mdlInvoice01Data');
  await until(async () => (await rowTexts(page, 'DataGrid')).some((r) => /17\.5\d* 14/.test(r)), 'the edited quantity');
  await page.context().close();
});

// A message box that is shown fully inside the viewport; its text.
async function visibleMessage(page) {
  const box = page.locator('ion-alert.wu-box:not(.overlay-hidden) .alert-wrapper');
  await box.waitFor();
  await settled(page);
  const r = await box.boundingBox();
  const v = page.viewportSize();
  assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.width <= v.width && r.y + r.height <= v.height, 'message inside the viewport');
  return messageBox(page);
}

test('a transfer without a receiving depot and a receipt without a supplier are not saved', { timeout: 120000 }, async () => {
  for (const viewport of [phone, tablet]) {
    const page = await stockPage(viewport);
    await tap(page, 'UnimBitBtn2');
    await onForm(page, 'mdlDocList');
    const before = await rows(page, 'DBListDoc').count();
    await titleButton(page, 1);
    await onForm(page, 'frmDocList');
    await tap(page, 'UnimBitBtn1');
    assert.match(await visibleMessage(page), /^Документ не збережено: вкажіть, куди переміщується товар\./);
    await onForm(page, 'frmDocList');
    await tap(page, 'UnimBitBtn2');
    await onForm(page, 'mdlDocList');
    assert.equal(await rows(page, 'DBListDoc').count(), before, 'nothing stored');

    await top(page).locator('.wu-close').click();
    await onForm(page, 'MainmForm');
    await tap(page, 'Inv01List');
    await onForm(page, 'mdlDocList');
    await titleButton(page, 1);
    await onForm(page, 'frmDocList');
    await control(page, 'FldSet_4_Supplier').locator('select').selectOption('');
    await tap(page, 'UnimBitBtn1');
    assert.match(await visibleMessage(page), /^Документ не збережено: вкажіть постачальника\./);
    await onForm(page, 'frmDocList');
    await page.context().close();
  }
});

test('a cancelled header writes nothing and opens no contents', { timeout: 60000 }, async () => {
  const page = await stockPage(phone);
  await tap(page, 'Inv01List');
  await onForm(page, 'mdlDocList');
  await titleButton(page, 1);
  await onForm(page, 'frmDocList');
  assert.equal(await caption(page), 'Новий (Прихід)');
  const supplier = control(page, 'FldSet_4_Supplier').locator('select');
  assert.equal(await supplier.evaluate((s) => s.options[s.selectedIndex]?.text), 'ПП "Молочний край"', 'first supplier by name');
  await tap(page, 'UnimBitBtn2');
  await onForm(page, 'mdlDocList');
  assert.equal(await rows(page, 'DBListDoc').count(), 1);
  await titleButton(page, 1);
  await onForm(page, 'frmDocList');
  await top(page).locator('.wu-close').click();
  await onForm(page, 'mdlDocList');
  await top(page).locator('.wu-titlebutton[data-index="0"]').dispatchEvent('click');
  assert.equal(await page.locator('.wu-form.wu-modal').count(), 0, 'the separator only reads the pick lists');
  assert.equal(await rows(page, 'DBListDoc').count(), 1, 'a dismissed header is not saved later');
  await page.context().close();
});

// Focus in the field, the field shown inside the viewport.
async function assertFocusedInView(page, name) {
  await until(async () => control(page, name).evaluate((e) => e.contains(document.activeElement)), `${name} focused`);
  await settled(page);
  const r = await control(page, name).boundingBox();
  const v = page.viewportSize();
  assert.ok(r && r.y >= 0 && r.y + r.height <= v.height && r.x >= 0 && r.x + r.width <= v.width, `${name} in view`);
}

test('a cleared quantity of a stock line is refused: a message, the focus back, nothing written', { timeout: 90000 }, async () => {
  const page = await stockPage(phone);
  const kinds = [
    ['InvList', '101', 'FldSet_0_quantity', 'save'],
    ['UnimBitBtn2', '105', 'FldSet_1_Quantity', 'enter'],
    ['UnimBitBtn4', '105', 'FldSet_2_quantity', 'save'],
  ];
  for (const [list, code, quantity, how] of kinds) {
    await tap(page, list);
    await onForm(page, 'mdlDocList');
    await until(async () => (await rows(page, 'DBListDoc').count()) === 1, `${list}: today's document`);
    const [listed] = await rowTexts(page, 'DBListDoc');
    await rows(page, 'DBListDoc').first().click();
    await onForm(page, 'mdlDocInside');
    await search(page, code);
    await onForm(page, 'frmDocInside');
    await input(page, quantity).fill('');
    if (how === 'enter') await input(page, quantity).press('Enter');
    else await tap(page, 'UnimBitBtn1');
    assert.match(await visibleMessage(page), /^Рядок не збережено: вкажіть кількість\./, `${list}: the refusal`);
    await onForm(page, 'frmDocInside');
    await assertFocusedInView(page, quantity);
    await tap(page, 'UnimBitBtn2');
    await onForm(page, 'mdlDocInside');
    await top(page).locator('.wu-close').click();
    await onForm(page, 'mdlDocList');
    await until(async () => (await rowTexts(page, 'DBListDoc'))[0] === listed, `${list}: the document as it was`);
    await top(page).locator('.wu-close').click();
    await onForm(page, 'MainmForm');
  }
  await page.context().close();
});

test('a header without its date or an existing depot is not saved', { timeout: 90000 }, async () => {
  // The depot setting at -1, its value when it is missing.
  const page = await stockPage(phone, { POS_IDDepot: -1 });
  const kinds = [
    ['InvList', 'FldSet_0_Date', [['FldSet_0_Depot', 'Ресторан "Калина"', /^Документ не збережено: виберіть склад\./]]],
    ['UnimBitBtn2', 'FldSet_1_date', [
      ['FldSet_1_depotin', 'Магазин "Калина"', /^Документ не збережено: вкажіть, куди переміщується товар\./],
      ['FldSet_1_depotout', 'Ресторан "Калина"', /^Документ не збережено: вкажіть, звідки переміщується товар\./],
    ]],
    ['Inv01List', 'FldSet_4_Date', [['FldSet_4_depot', 'Ресторан "Калина"', /^Документ не збережено: виберіть склад\./]]],
  ];
  for (const [list, date, depots] of kinds) {
    await tap(page, list);
    await onForm(page, 'mdlDocList');
    const listed = await rowTexts(page, 'DBListDoc');
    await titleButton(page, 1);
    await onForm(page, 'frmDocList');
    for (const [depot, name, message] of depots) {
      assert.equal(await control(page, depot).locator('select').inputValue(), '', `${depot}: no depot shown`);
      await tap(page, 'UnimBitBtn1');
      assert.match(await visibleMessage(page), message, `${list}: ${depot}`);
      await onForm(page, 'frmDocList');
      await control(page, depot).locator('select').selectOption({ label: name });
    }
    await control(page, date).locator('input[type=date]').fill('');
    await tap(page, 'UnimBitBtn1');
    assert.match(await visibleMessage(page), /^Документ не збережено: вкажіть дату\./, `${list}: no date`);
    await onForm(page, 'frmDocList');
    await tap(page, 'UnimBitBtn2');
    await onForm(page, 'mdlDocList');
    assert.deepEqual(await rowTexts(page, 'DBListDoc'), listed, `${list}: nothing stored`);
    await top(page).locator('.wu-close').click();
    await onForm(page, 'MainmForm');
  }
  await page.context().close();
});

// ---- figures a document cannot hold, and the clerk's road in every language -----

// Types as a clerk does, key by key, into an emptied field.
async function typeKeys(page, name, value) {
  const field = input(page, name);
  await field.fill('');
  await field.pressSequentially(value, { delay: 25 });
}

// A document of today from a list, its lines page: the lines' texts.
async function openToday(page, list) {
  await tap(page, list);
  await onForm(page, 'mdlDocList');
  await until(async () => (await rows(page, 'DBListDoc').count()) === 1, `${list}: today's document`);
  const [listed] = await rowTexts(page, 'DBListDoc');
  await rows(page, 'DBListDoc').first().click();
  return listed;
}

async function linesOf(page, form) {
  await titleButton(page, 2);
  let seen = [];
  await until(async () => (seen = await rowTexts(page, 'DataGrid')).length > 0, `${form}: its lines`);
  return seen;
}

async function backToMenu(page) {
  await top(page).locator('.wu-close').click();
  await onForm(page, 'mdlDocList');
  await top(page).locator('.wu-close').click();
  await onForm(page, 'MainmForm');
}

// One refusal in the open line dialog: the typed value, the message, the
// focus back in the field the message names.
async function refused(page, form, field, value, message, focus = field) {
  await typeKeys(page, field, value);
  await tap(page, 'UnimBitBtn1');
  assert.match(await visibleMessage(page), message, `${field} ${value}`);
  await onForm(page, form);
  await assertFocusedInView(page, focus);
}

// A number its field's column cannot hold is refused as it is typed: the
// message, the focus back in the field.
async function refusedWhileTyping(page, form, field, value) {
  await typeKeys(page, field, value);
  assert.match(await visibleMessage(page), outOfRange, `${field} ${value}`);
  await onForm(page, form);
  await assertFocusedInView(page, field);
}

// Cancels the line dialog: the document keeps its lines (when given) and its
// total in the list.
async function cancelLine(page, list, listed, lines) {
  await tap(page, 'UnimBitBtn2');
  await onForm(page, 'mdlDocInside');
  if (lines) assert.deepEqual(await linesOf(page, list), lines, `${list}: no line written`);
  await backToMenu(page);
  await tap(page, list);
  await onForm(page, 'mdlDocList');
  await until(async () => (await rowTexts(page, 'DBListDoc'))[0] === listed, `${list}: the total as it was`);
  await top(page).locator('.wu-close').click();
  await onForm(page, 'MainmForm');
}

const outOfRange = /^Значення поза допустимими межами/;
const amountTooLarge = /^Рядок не збережено: сума рядка завелика\./;

test('a quantity no stock document can hold is refused with a message, and nothing is written', { timeout: 180000 }, async () => {
  const page = await stockPage(phone);
  const kinds = [
    ['InvList', '101', 'FldSet_0_quantity'],
    ['UnimBitBtn2', '105', 'FldSet_1_Quantity'],
    ['UnimBitBtn4', '105', 'FldSet_2_quantity'],
  ];
  for (const [list, code, quantity] of kinds) {
    const listed = await openToday(page, list);
    await onForm(page, 'mdlDocInside');
    const lines = await linesOf(page, list);
    await titleButton(page, 1);
    await search(page, code);
    await onForm(page, 'frmDocInside');
    // A quantity beyond its column; one whose amount at the item's price the
    // database cannot compute; a barcode scanned into the quantity field.
    await refusedWhileTyping(page, 'frmDocInside', quantity, '99999999999999');
    await refused(page, 'frmDocInside', quantity, '99999999999', amountTooLarge);
    await refused(page, 'frmDocInside', quantity, '4820000000042', amountTooLarge);
    await cancelLine(page, list, listed, lines);
  }
  await page.context().close();
});

test('a receipt line with a cost or quantity its receipt cannot hold is refused, and nothing is written', { timeout: 90000 }, async () => {
  const page = await stockPage(phone);
  await openToday(page, 'Inv01List');
  await onForm(page, 'mdlInvoice01Data');
  const lines = await linesOf(page, 'receipt');
  await titleButton(page, 1);
  await search(page, 'Кефір');
  await onForm(page, 'frmInv01DataEdit');
  await typeKeys(page, 'UnimDBNumberEdit2', '10');
  await refusedWhileTyping(page, 'frmInv01DataEdit', 'UnimDBNumberEdit1', '99999999999999999');
  await typeKeys(page, 'UnimDBNumberEdit1', '18');
  await refusedWhileTyping(page, 'frmInv01DataEdit', 'UnimDBNumberEdit3', '99999999999999999');
  await typeKeys(page, 'UnimDBNumberEdit3', '25');
  await refused(page, 'frmInv01DataEdit', 'UnimDBNumberEdit1', '99999999999', amountTooLarge, 'UnimDBNumberEdit2');
  await typeKeys(page, 'UnimDBNumberEdit1', '18');
  await refused(page, 'frmInv01DataEdit', 'UnimDBNumberEdit2', '4820000000042', amountTooLarge);
  await tap(page, 'UnimBitBtn2');
  await onForm(page, 'mdlInvoice01Data');
  assert.deepEqual(await linesOf(page, 'receipt'), lines, 'no line written');
  await page.context().close();
});

test('a count below zero, and moving or writing off nothing, are refused with a message', { timeout: 120000 }, async () => {
  const page = await stockPage(phone);
  const negative = /^Рядок не збережено: кількість не може бути від'ємною\./;
  const zero = /^Рядок не збережено: кількість має бути більшою за нуль\./;
  const kinds = [
    ['InvList', '101', 'FldSet_0_quantity', [['-1', negative]], '0'],
    ['UnimBitBtn2', '105', 'FldSet_1_Quantity', [['-1', negative], ['0', zero]], null],
    ['UnimBitBtn4', '105', 'FldSet_2_quantity', [['-1', negative], ['0', zero]], null],
  ];
  for (const [list, code, quantity, bad, countsNothing] of kinds) {
    const listed = await openToday(page, list);
    await onForm(page, 'mdlDocInside');
    await search(page, code);
    await onForm(page, 'frmDocInside');
    for (const [value, message] of bad) await refused(page, 'frmDocInside', quantity, value, message);
    if (countsNothing) {
      // A count may find nothing on the shelf.
      await typeKeys(page, quantity, countsNothing);
      await tap(page, 'UnimBitBtn1');
      await onForm(page, 'mdlDocInside');
      await titleButton(page, 2);
      await until(async () => (await rowTexts(page, 'DataGrid')).some((r) => / Цукор білий .* 0$/.test(r)),
        'the empty count stored');
      await backToMenu(page);
      continue;
    }
    await cancelLine(page, list, listed);
  }
  await page.context().close();
});

test('a document holding a line with figures beyond reach opens, lists it and lets the clerk delete it', { timeout: 120000 }, async () => {
  // Written by another program straight into the database: the amount of
  // each line overflows what the database computes exactly.
  const app = await env.server({ POSLumboVelmora: 'lumbo' }, [
    'update INVENTORYDATA set QUANTITYINDEPOT = 99999999999 where IDKEY = 6002',
    'update DEALERSHIP04 set QUANTITY = 4820000000042 where IDKEY = 6102',
    'update DEALERSHIP05 set QUANTITY = 99999999999 where IDKEY = 6202',
    'update DEALERSHIP01 set QUANTITY = 99999999999, COSTPRICE = 99999999999, DELIVERYPRICE = 99999999999 where IDKEY = 6302',
  ]);
  const page = await openPage(env.browser, app.url, phone);
  await signIn(page, '3333');
  const kinds = [
    ['InvList', 'mdlDocInside', 'frmDocInside', /Цукор білий .* 99999999999$/],
    ['UnimBitBtn4', 'mdlDocInside', 'frmDocInside', /Молоко.* 4820000000042$/],
    ['UnimBitBtn2', 'mdlDocInside', 'frmDocInside', /Цукор білий .* 99999999999$/],
    ['Inv01List', 'mdlInvoice01Data', 'frmInv01DataEdit', /Молоко.* 99999999999/],
  ];
  for (const [list, form, dialog, bad] of kinds) {
    await openToday(page, list);
    await onForm(page, form);
    const lines = await linesOf(page, list);
    const line = rows(page, 'DataGrid').filter({ hasText: /99999999999|4820000000042/ });
    assert.equal(await line.count(), 1, `${list}: the line is listed: ${JSON.stringify(lines)}`);
    assert.match((await line.innerText()).replace(/\s+/g, ' ').trim(), bad);
    if (form === 'mdlInvoice01Data') await line.locator('.wu-disclose').click();
    else await line.click();
    await onForm(page, dialog);
    await tap(page, 'UnimBitBtn3');
    await onForm(page, form);
    await until(async () => (await rowTexts(page, 'DataGrid')).length === lines.length - 1, `${list}: the line deleted`);
    await backToMenu(page);
  }
  await page.context().close();
});

// Every text of the page that a user can read, shadow roots and field labels
// included: each with the tag it stands in.
async function pageTexts(page) {
  return page.evaluate(() => {
    const texts = [];
    const walk = (root) => {
      for (const el of root.querySelectorAll('*')) {
        if (['STYLE', 'SCRIPT', 'TEMPLATE'].includes(el.tagName)) continue;
        for (const attr of ['label', 'placeholder', 'header', 'aria-label'])
          if (el.getAttribute(attr)) texts.push([el.getAttribute(attr), el.outerHTML.slice(0, 120)]);
        for (const node of el.childNodes)
          if (node.nodeType === Node.TEXT_NODE && node.textContent.trim()) texts.push([node.textContent.trim(), el.outerHTML.slice(0, 120)]);
        if (el.shadowRoot) walk(el.shadowRoot);
      }
    };
    walk(document);
    return texts;
  });
}

// Keys the clerk's screens ask for, as the code asks them: shown as they
// are, they would mean a missing text.
const clerkKeys = ['inventory', 'inventories', 'invoice01', 'invoice01s', 'invoice05', 'invoice04', 'pricecheck',
  'iddate', 'idno', 'iddepot', 'iddepotin', 'iddepotout', 'idsupplier', 'description', 'idcolor', 'barcode', 'new',
  'edit', 'CostAmount', 'SaleAmount', 'costprice', 'salepricedoc', 'saleprice', 'text', 'qt', 'deleterow', 'save',
  'cancel', 'linenoquantity', 'linenegativequantity', 'linezeroquantity', 'linevaluetoolarge', 'lineamounttoolarge',
  'documenttotaltoolarge'];

async function assertNoRawKey(page, where) {
  const raw = (await pageTexts(page)).filter(([text]) => text.split(/[\s()]+/).some((w) => clerkKeys.includes(w)));
  assert.deepEqual(raw, [], `${where}: raw keys`);
}

test('every screen of the clerk speaks the session\'s language', { timeout: 300000 }, async () => {
  const app = await env.server({ POSLumboVelmora: 'lumbo' });
  const languages = [['3', 'Inventory'], ['2', 'Leltárív'], ['1', 'Інвентаризація']];
  for (const [lang, inventory] of languages) {
    const page = await openPage(env.browser, app.url, phone, {
      prepare: (context) => context.addCookies([{ name: '_lang', value: lang, url: app.url }]),
    });
    await signIn(page, '3333');
    const where = (what) => `language ${lang}, ${what}`;
    for (const [list, code, quantity] of [['InvList', '101', 'FldSet_0_quantity'], ['UnimBitBtn2', '105', 'FldSet_1_Quantity'],
      ['UnimBitBtn4', '105', 'FldSet_2_quantity']]) {
      await tap(page, list);
      await onForm(page, 'mdlDocList');
      if (list === 'InvList') assert.equal(await caption(page), inventory);
      await assertNoRawKey(page, where(`${list} list`));
      await titleButton(page, 1);
      await onForm(page, 'frmDocList');
      await assertNoRawKey(page, where(`${list} header`));
      await tap(page, 'UnimBitBtn2');
      await onForm(page, 'mdlDocList');
      await until(async () => (await rows(page, 'DBListDoc').count()) === 1, `${list}: today's document`);
      await rows(page, 'DBListDoc').first().click();
      await onForm(page, 'mdlDocInside');
      await assertNoRawKey(page, where(`${list} search page`));
      await search(page, code);
      await onForm(page, 'frmDocInside');
      await assertNoRawKey(page, where(`${list} line dialog`));
      await typeKeys(page, quantity, '-1');
      await tap(page, 'UnimBitBtn1');
      await page.locator('ion-alert.wu-box:not(.overlay-hidden)').waitFor();
      await assertNoRawKey(page, where(`${list} refusal`));
      await messageBox(page);
      await tap(page, 'UnimBitBtn2');
      await onForm(page, 'mdlDocInside');
      await linesOf(page, list);
      await assertNoRawKey(page, where(`${list} lines page`));
      await backToMenu(page);
    }
    await openToday(page, 'Inv01List');
    await onForm(page, 'mdlInvoice01Data');
    await assertNoRawKey(page, where('receipt'));
    await search(page, 'Кефір');
    await onForm(page, 'frmInv01DataEdit');
    await assertNoRawKey(page, where('receipt line'));
    await tap(page, 'UnimBitBtn2');
    await onForm(page, 'mdlInvoice01Data');
    await linesOf(page, 'receipt');
    await assertNoRawKey(page, where('receipt lines'));
    await backToMenu(page);
    await tap(page, 'UnimBitBtn5');
    await onForm(page, 'mdlPriceChecker');
    await search(page, '48200001');
    await until(async () => (await rows(page, 'SearchGrid').count()) > 0, 'the price check finds the water');
    await assertNoRawKey(page, where('price check'));
    await page.context().close();
  }
});

test('the order screen names its category list in the waiter\'s language', { timeout: 90000 }, async () => {
  for (const [lang, label] of [['1', 'Розділ'], ['2', 'Kategória'], ['3', 'Section']]) {
    // A server each: a waiter's session keeps its table's bill.
    const app = await env.server({ POSLumboVelmora: 'velmora' });
    const page = await openPage(env.browser, app.url, phone, {
      prepare: (context) => context.addCookies([{ name: '_lang', value: lang, url: app.url }]),
    });
    await openTable(page, '2222', 'Барна стійка');
    const category = control(page, 'mDepots');
    await category.waitFor();
    assert.ok(await category.isVisible(), 'the category list is shown');
    const texts = await category.evaluate((el) => [el.innerText, ...[...el.querySelectorAll('[label]')].map((e) => e.getAttribute('label'))].join('|'));
    assert.ok(texts.includes(label), `language ${lang}: ${texts}`);
    if (lang !== '1') assert.ok(!texts.includes('Розділ'), `language ${lang}: ${texts}`);
    await page.context().close();
  }
});
