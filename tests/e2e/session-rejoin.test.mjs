// A reload of the browser tab takes the waiter back into the session they
// had: the same screen, the same bill, its lock still their own. Another
// tab, or another browser with a copy of the tab's ids, never takes that
// session over. A session with nothing left to show ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, phone, tablet } from './harness.mjs';
import { settled } from './visual.mjs';
import { browserAndServers, top, onTop, table, value, openTable, order, until, signIn, tap } from './system.mjs';

const env = browserAndServers();

const billTotal = (page) => value(page, 'TltFld');
const openBox = (page) => page.locator('ion-alert.wu-box:not(.overlay-hidden)');

// The top form is shown and lies inside the viewport.
async function assertShown(page, name, viewport) {
  const form = top(page);
  assert.equal(await form.getAttribute('data-name'), name);
  assert.ok(await form.isVisible(), `${name} is visible`);
  await settled(page);
  const box = await form.boundingBox();
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width + 1 && box.y + box.height <= viewport.height + 1,
    `${name} inside the viewport: ${JSON.stringify(box)}`);
}

for (const [name, viewport] of [['phone', phone], ['tablet', tablet]]) {
  test(`a reload on a ${name} brings the waiter back to their bill, which stays theirs`, { timeout: 90000 }, async () => {
    const app = await env.server();
    const page = await openPage(env.browser, app.url, viewport);
    await openTable(page, '2222', 'Барна стійка');
    await order(page, 'Борщ', 'Борщ український з пампушками');
    await until(async () => (await billTotal(page)) === '85.00', 'total of one borshch');

    await page.reload();
    await onTop(page, 'mdlSale');
    await assertShown(page, 'mdlSale', viewport);
    assert.equal(await billTotal(page), '85.00', 'the same bill');
    assert.equal(await page.locator('.wu-overlay:not([hidden])').count(), 0, 'no session message');
    await order(page, 'Борщ', 'Борщ український з пампушками');
    await until(async () => (await billTotal(page)) === '170.00', 'the bill takes a second line');

    // Leaving the bill and opening it again: its lock is still the session's own.
    await top(page).locator('.wu-close').click();
    await onTop(page, 'mdlTables');
    await table(page, 'Барна стійка').click();
    await onTop(page, 'mdlSale');
    await assertShown(page, 'mdlSale', viewport);
    assert.equal(await openBox(page).count(), 0, 'no lock message');
    await until(async () => (await billTotal(page)) === '170.00', 'the bill with both lines');
    await page.context().close();
  });
}

test('another tab with the session id but its own tab id gets a session of its own', { timeout: 90000 }, async () => {
  const app = await env.server();
  const first = await openPage(env.browser, app.url, phone);
  await openTable(first, '2222', 'Барна стійка');
  // What the runtime keeps for a reload, as it saves it when the page is left.
  const saved = JSON.parse(await first.evaluate(() => {
    window.dispatchEvent(new Event('pagehide'));
    return sessionStorage.getItem('webui.session');
  }));
  assert.match(saved.session, /^[0-9a-f]{32}$/);

  const context = first.context();
  await context.addInitScript((session) => {
    sessionStorage.setItem('webui.session', JSON.stringify({ session, tab: 'f'.repeat(32) }));
  }, saved.session);
  const second = await context.newPage();
  await second.goto(app.url);
  await onTop(second, 'UnimWaiterLogin');
  await assertShown(second, 'UnimWaiterLogin', phone);

  // The first tab keeps its session and its bill.
  assert.equal(await first.locator('.wu-overlay:not([hidden])').count(), 0, 'the first tab was not told to stop');
  await order(first, 'Борщ', 'Борщ український з пампушками');
  await until(async () => (await billTotal(first)) === '85.00', 'the first tab still edits its bill');
  await assertShown(first, 'mdlSale', phone);
  await context.close();
});

// What the runtime keeps for a reload, as it saves it when the page is left.
async function savedIds(page) {
  return JSON.parse(await page.evaluate(() => {
    window.dispatchEvent(new Event('pagehide'));
    return sessionStorage.getItem('webui.session');
  }));
}

const sessionMessage = (page) => page.locator('.wu-overlay:not([hidden])');

test("a copy of a signed-in tab's session and tab id in another browser gets the sign-in screen", { timeout: 90000 }, async () => {
  const app = await env.server();
  const waiter = await openPage(env.browser, app.url, phone);
  await signIn(waiter, '2222');
  const saved = await savedIds(waiter);
  assert.match(saved.tab, /^[0-9a-f]{32}$/);
  assert.ok(!(await waiter.evaluate(() => document.cookie)).includes('webui_browser'), "the key is out of the page's reach");

  // Another cookie jar from the same address, presenting both ids.
  const copy = await openPage(env.browser, app.url, phone, {
    prepare: (context) => context.addInitScript((ids) => sessionStorage.setItem('webui.session', JSON.stringify(ids)), saved),
  });
  await onTop(copy, 'UnimWaiterLogin');
  await assertShown(copy, 'UnimWaiterLogin', phone);

  assert.equal(await sessionMessage(waiter).count(), 0, 'the waiter was not told to stop');
  await waiter.reload();
  await onTop(waiter, 'MainmForm');
  await assertShown(waiter, 'MainmForm', phone);
  await copy.context().close();
  await waiter.context().close();
});

test('a closed sign-in screen ends its session and a reload starts anew', { timeout: 90000 }, async () => {
  const app = await env.server();
  const page = await openPage(env.browser, app.url, phone);
  const first = (await savedIds(page)).session;
  await tap(page, 'BCancel');
  const message = sessionMessage(page);
  await message.waitFor();
  assert.match(await message.innerText(), /Веб сесія завершена/);
  await settled(page);
  const box = await message.locator('.wu-overlay-box').boundingBox();
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= phone.width && box.y + box.height <= phone.height,
    `the message inside the viewport: ${JSON.stringify(box)}`);

  await page.reload();
  await onTop(page, 'UnimWaiterLogin');
  await assertShown(page, 'UnimWaiterLogin', phone);
  assert.notEqual((await savedIds(page)).session, first, 'a new session');
  await page.context().close();
});

// A shared tablet: the waiter closes the main menu and the next one finds the
// sign-in screen, also after a reload, and the bill he worked on is free.
test('closing the main menu signs the waiter out and frees his bill', { timeout: 90000 }, async () => {
  const app = await env.server();
  const page = await openPage(env.browser, app.url, phone);
  await openTable(page, '2222', 'Барна стійка');
  const first = (await savedIds(page)).session;
  await top(page).locator('.wu-close').click();
  await onTop(page, 'mdlTables');
  await top(page).locator('.wu-close').click();
  await onTop(page, 'MainmForm');
  await assertShown(page, 'MainmForm', phone);
  // The waiter reads the menu before he taps: a tap at the instant the
  // screen changed counts as the second half of a double tap.
  await until(async () => (await page.locator('.wu-tapmask:not([hidden])').count()) === 0, 'answered');
  await new Promise((r) => setTimeout(r, 450));
  const close = top(page).locator('.wu-close');
  const box = await close.boundingBox();
  assert.ok(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= phone.width && box.y + box.height <= phone.height,
    `the close button inside the viewport: ${JSON.stringify(box)}`);
  await close.tap();
  await onTop(page, 'UnimWaiterLogin');
  await assertShown(page, 'UnimWaiterLogin', phone);
  assert.notEqual((await savedIds(page)).session, first, 'a new session');
  await page.reload();
  await onTop(page, 'UnimWaiterLogin');
  await assertShown(page, 'UnimWaiterLogin', phone);

  const other = await openPage(env.browser, app.url, phone);
  await openTable(other, '1111', 'Барна стійка');
  await assertShown(other, 'mdlSale', phone);
  await page.context().close();
  await other.context().close();
});
