// What the stock clerk sees on a phone held upright or sideways and on a
// tablet: dates in their screen's display format, number fields with their
// decimals and a typed value replacing the focused one, carousels turned by a
// swipe of the finger, grid columns inside their grid and texts whole. One
// test per screen and screen size; a failing one leaves a screenshot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { control } from './harness.mjs';
import { browserAndServers, tap, until, signIn, search } from './system.mjs';
import { viewports, openIn, withScreenshot, assertVisible, assertInside, assertWhole, shownBox, settled } from './visual.mjs';

const env = browserAndServers();
const servers = new Map();  // one server per screen size; every test starts from a fresh page

const top = (page) => page.locator('.wu-form.wu-top');
const onForm = (page, name) => page.waitForSelector(`.wu-form.wu-top[data-name="${name}"]`, { timeout: 10000 });
const titleButton = (page, index) => top(page).locator(`.wu-titlebutton[data-index="${index}"]`).click();
const rows = (page, grid) => control(page, grid).locator('.wu-row');
const field = (page, name) => control(page, name).locator('input').first();

async function back(page, to) {
  await top(page).locator('.wu-close').click();
  await onForm(page, to);
}

async function openList(page, button) {
  await tap(page, button);
  await onForm(page, 'mdlDocList');
  await until(async () => (await rows(page, 'DBListDoc').count()) > 0, 'today\'s documents');
}

async function openFirstDocument(page, button, screen) {
  await openList(page, button);
  await rows(page, 'DBListDoc').first().click();
  await onForm(page, screen);
}

// The text a field shows: the value of its visible text input. A date
// input drawn by the browser shows the browser's own format, never ours.
async function shownText(page, name) {
  return control(page, name).evaluate((root) => {
    const seen = (e) => {
      for (; e; e = e.parentElement || e.getRootNode()?.host) {
        const s = getComputedStyle(e);
        if (s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) === 0) return false;
      }
      return true;
    };
    const input = [...root.querySelectorAll('input')].find(seen);
    if (!input) return null;
    return input.type === 'date' ? `(the browser's date format for ${input.value})` : input.value;
  });
}

// The whole value of a single-line field fits its box.
async function assertFieldWhole(page, name) {
  await settled(page);
  const fit = await field(page, name).evaluate((i) => ({ text: i.value, scroll: i.scrollWidth, width: i.clientWidth }));
  assert.ok(fit.scroll <= fit.width + 1, `${name}: "${fit.text}" cut (${fit.scroll} > ${fit.width})`);
}

// A grid's titles and cells lie inside its box and no word breaks.
async function assertGridWhole(page, name) {
  const grid = control(page, name);
  await assertInside(grid.locator('.wu-cell'), grid, `${name} columns`);
  await assertWhole(grid.locator('.wu-grid-head, .wu-row'), `${name} texts`);
}

function today(format) {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return format.replace('dd', two(d.getDate())).replace('MM', two(d.getMonth() + 1)).replace('yyyy', d.getFullYear());
}

// A number as the field shows it: at most two decimals, no trailing zeros.
async function assertNumber(page, name, expected) {
  assert.equal(await shownText(page, name), expected, `${name} with two decimals at most`);
}

// The number field opens the keyboard of any text, which has the minus key
// on every phone (a decimal keypad lacks it on some).
async function assertAnyKeyboard(page, name) {
  assert.equal(await field(page, name).getAttribute('inputmode'), 'text', `${name}: the keyboard of any text`);
}

// The numbers of a grid column as shown: visible, inside the grid, without
// trailing zeros, as in every other stock grid.
async function assertColumnNumbers(page, grid, column) {
  const cells = rows(page, grid).locator(`.wu-cell:nth-child(${column + 1})`);
  await assertVisible(cells.first(), `${grid}: the first number`);
  await assertInside(cells, control(page, grid), `${grid} numbers`, { across: true });
  const texts = await cells.allInnerTexts();
  assert.ok(texts.length > 0, `${grid}: numbers shown`);
  for (const t of texts) assert.match(t.trim(), /^-?\d+(\.\d*[1-9])?$/, `${grid}: "${t}" without trailing zeros`);
  return texts.map((t) => t.trim());
}

// The focused field's content is selected: typing replaces it.
async function assertTypingReplaces(page, name, typed) {
  await until(() => control(page, name).evaluate((e) => e.contains(document.activeElement)), `${name} focused`);
  const selected = await field(page, name).evaluate((i) => i.selectionStart === 0 && i.selectionEnd === i.value.length);
  assert.ok(selected, `${name}: its content is selected`);
  await page.keyboard.type(typed);
  assert.equal(await field(page, name).inputValue(), typed, `${name}: the typed value replaced the old one`);
}

// A swipe of one finger from one side of the element to the other, as the
// touch screen reports it (the browser may pan and cancel the pointer).
async function swipe(page, locator, direction) {
  await settled(page);
  const box = await shownBox(locator);
  const y = Math.round(box.top + box.height / 2);
  const [from, to] = direction === 'left'
    ? [box.right - 30, box.left + 30] : [box.left + 30, box.right - 30];
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, x) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: Math.round(x), y }],
  });
  await touch('touchStart', from);
  for (let i = 1; i <= 8; i++) await touch('touchMove', from + ((to - from) * i) / 8);
  await touch('touchEnd', to);
  await cdp.detach();
}

async function activePage(page) {
  return top(page).locator('.wu-carousel-dots .wu-dot').evaluateAll((dots) =>
    dots.findIndex((d) => d.classList.contains('wu-dot-active')));
}

const screens = {
  'transfer list': async (page) => {
    await openList(page, 'UnimBitBtn2');
    assert.equal(await shownText(page, 'DatePicker'), today('dd.MM.yyyy'));
    await assertVisible(control(page, 'DatePicker'), 'the date');
    await assertGridWhole(page, 'DBListDoc');
  },
  'receipt list': async (page) => {
    await openList(page, 'Inv01List');
    assert.equal(await shownText(page, 'DatePicker'), today('dd.MM.yyyy'));
    await assertGridWhole(page, 'DBListDoc');
  },
  'header dialog': async (page) => {
    await openList(page, 'UnimBitBtn2');
    await titleButton(page, 1);
    await onForm(page, 'frmDocList');
    assert.equal(await shownText(page, 'FldSet_1_date'), today('dd/MM/yyyy'));
    await assertVisible(control(page, 'UnimBitBtn1'), 'save');
    await assertVisible(control(page, 'UnimBitBtn2'), 'cancel');
  },
  'inventory contents and line dialog': async (page) => {
    await openFirstDocument(page, 'InvList', 'mdlDocInside');
    await swipe(page, control(page, 'SearchGrid'), 'left');
    await until(async () => (await activePage(page)) === 1, 'a swipe to the left shows the lines');
    await until(async () => (await rows(page, 'DataGrid').count()) === 2, 'the counted lines');
    await assertGridWhole(page, 'DataGrid');
    await rows(page, 'DataGrid').filter({ hasText: 'Борошно' }).click();
    await onForm(page, 'frmDocInside');
    await assertFieldWhole(page, 'FldSet_0_text');
    await assertFieldWhole(page, 'FldSet_0_barcode');
    await assertNumber(page, 'FldSet_0_saleprice', '56');
    await assertNumber(page, 'FldSet_0_quantity', '3');
    await assertTypingReplaces(page, 'FldSet_0_quantity', '5');
    await tap(page, 'UnimBitBtn2');
    await onForm(page, 'mdlDocInside');
    await swipe(page, control(page, 'DataGrid'), 'right');
    await until(async () => (await activePage(page)) === 0, 'a swipe to the right shows the search');
  },
  'transfer line dialog': async (page) => {
    await openFirstDocument(page, 'UnimBitBtn2', 'mdlDocInside');
    await search(page, '105');
    await onForm(page, 'frmDocInside');
    await assertFieldWhole(page, 'FldSet_1_text');
    await assertNumber(page, 'FldSet_1_saleprice', '42');
    await assertAnyKeyboard(page, 'FldSet_1_Quantity');
    await assertTypingReplaces(page, 'FldSet_1_Quantity', '2');
    await tap(page, 'UnimBitBtn2');
    await onForm(page, 'mdlDocInside');
  },
  'receipt contents and line dialog': async (page) => {
    await openFirstDocument(page, 'Inv01List', 'mdlInvoice01Data');
    await search(page, 'Кефір');
    await onForm(page, 'frmInv01DataEdit');
    await assertNumber(page, 'UnimDBNumberEdit1', '18');
    await assertNumber(page, 'UnimDBNumberEdit3', '24.9');
    for (const name of ['UnimDBNumberEdit1', 'UnimDBNumberEdit3', 'UnimDBNumberEdit2']) await assertAnyKeyboard(page, name);
    await assertFieldWhole(page, 'UnimDBEdit1');
    await tap(page, 'UnimBitBtn2');
    await onForm(page, 'mdlInvoice01Data');
    await swipe(page, control(page, 'SearchGrid'), 'left');
    await until(async () => (await activePage(page)) === 1, 'a swipe to the left shows the receipt lines');
    await until(async () => (await rows(page, 'DataGrid').count()) > 0, 'the receipt lines');
    await assertGridWhole(page, 'DataGrid');
    assert.deepEqual((await assertColumnNumbers(page, 'DataGrid', 1)).sort(), ['18', '29'], 'the cost prices');
    assert.deepEqual((await assertColumnNumbers(page, 'DataGrid', 2)).sort(), ['15', '20'], 'the quantities');
    await rows(page, 'DataGrid').first().locator('.wu-disclose').click();
    await onForm(page, 'frmInv01DataEdit');
    const quantity = await shownText(page, 'UnimDBNumberEdit2');
    assert.match(quantity, /^\d+(\.\d{1,2})?$/, 'the quantity with two decimals at most');
    await assertTypingReplaces(page, 'UnimDBNumberEdit2', '7');
    await tap(page, 'UnimBitBtn2');
  },
  'receipt search': async (page) => {
    await openFirstDocument(page, 'Inv01List', 'mdlInvoice01Data');
    await search(page, 'ий');
    await until(async () => (await rows(page, 'SearchGrid').count()) > 1, 'the goods with "ий" in their names');
    await assertGridWhole(page, 'SearchGrid');
    const prices = await assertColumnNumbers(page, 'SearchGrid', 1);
    assert.ok(prices.includes('28.5'), `the sugar's catalogue cost price among ${prices}`);
  },
  'price checker': async (page) => {
    await tap(page, 'UnimBitBtn5');
    await onForm(page, 'mdlPriceChecker');
    await search(page, 'вода');
    await until(async () => (await rows(page, 'SearchGrid').count()) > 0, 'the water');
    await assertGridWhole(page, 'SearchGrid');
  },
};

for (const [size, viewport] of Object.entries(viewports)) {
  for (const [screen, check] of Object.entries(screens)) {
    test(`${screen} · ${size}`, { timeout: 90000 }, async () => {
      if (!servers.has(size)) servers.set(size, await env.server({ POSLumboVelmora: 'lumbo' }));
      const page = await openIn(env.browser, servers.get(size).url, viewport);
      try {
        await withScreenshot(page, `stock ${screen} ${size}`, async () => {
          await signIn(page, '3333');
          await check(page);
        });
      } finally {
        await page.context().close();
      }
    });
  }
}
