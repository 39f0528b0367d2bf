// Sign-in and the main menu in a real browser against qx_tablet on a demo
// database: texts, preferences in cookies, rights and the cash-shift check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { openPage, control, phone, tablet } from './harness.mjs';
import { settled } from './visual.mjs';
import { browserAndServers, tap, text, until, messageBox, typePassword, signIn } from './system.mjs';

const env = browserAndServers();
const server = env.server;

const selected = (page, name) => control(page, name).locator('select').evaluate((s) => s.options[s.selectedIndex]?.text);

test('a device without cookies signs in with Enter on a phone and a tablet', { timeout: 90000 }, async () => {
  const app = await server();
  for (const viewport of [phone, tablet]) {
    const page = await openPage(env.browser, app.url, viewport);
    await until(async () => (await text(page, 'BLogin')) === 'Вхід', 'Ukrainian sign-in button');
    await until(async () => (await selected(page, 'UnimSelectLang')) === 'Українська', 'language selector');
    assert.equal(await selected(page, 'UnimSelectTheme'), 'neptune');
    assert.equal(await selected(page, 'UnimSelectMode'), 'Normal');
    await signIn(page, ' 2222 ');
    await until(async () => /Андрій Мельник/.test(await page.locator('.wu-form.wu-top ion-title').innerText()),
      'the waiter as caption');
    await until(async () => (await text(page, 'UnimBitBtn1')) === 'Столи', 'the tables button');
    assert.ok(await control(page, 'UnimBitBtn1').isVisible());
    assert.ok(!(await control(page, 'InvList').isVisible()), 'stock buttons are hidden in the restaurant edition');
    await page.context().close();
  }
});

// An update copies the new program beside the running one and renames it
// over it: the running server still finds its settings, database and log.
test('a server whose program file was replaced while it runs still signs in', { timeout: 60000 }, async () => {
  const app = await server();
  const program = path.join(app.dir, 'qx_tablet');
  await fs.copyFile(program, `${program}.new`);
  await fs.rename(`${program}.new`, program);
  const page = await openPage(env.browser, app.url, phone);
  await typePassword(page, '1111');
  await tap(page, 'BLogin');
  await page.waitForSelector('.wu-form.wu-top[data-name="MainmForm"]', { timeout: 5000 }).catch(async () => {
    assert.fail(`no main menu after the update; the message: ${await messageBox(page)}`);
  });
  await until(async () => (await text(page, 'UnimBitBtn1')) === 'Столи', 'the tables button');
  await settled(page);
  const box = await control(page, 'UnimBitBtn1').boundingBox();
  assert.ok(box && box.y >= 0 && box.y + box.height <= phone.height, 'the tables button on screen');
  const strays = (await fs.readdir(app.dir)).filter((f) => f.includes('(deleted)'));
  assert.deepEqual(strays, [], 'no settings or log named after the replaced file');
  await page.context().close();
});

test('a wrong password and a blocked user stay on the sign-in screen', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, phone);
  const cases = [
    ["x' or '1'='1", 'Пароль не вірний'],
    ['4444', 'Доступ заблоковано'],
  ];
  for (const [password, message] of cases) {
    await typePassword(page, password);
    await tap(page, 'BLogin');
    assert.match(await messageBox(page), new RegExp(message));
    assert.equal(await control(page, 'mPassword').locator('input').inputValue(), '', 'the field is emptied');
  }
  await page.context().close();
});

test('saved preferences become cookies and restart the session in that language', { timeout: 60000 }, async () => {
  const app = await server();
  const page = await openPage(env.browser, app.url, phone);
  await until(async () => (await text(page, 'BLogin')) === 'Вхід', 'Ukrainian first');
  await page.locator('.wu-tab').nth(1).click();
  await control(page, 'UnimSelectLang').locator('select').selectOption({ label: 'English' });
  await control(page, 'UnimSelectTheme').locator('select').selectOption({ label: 'ios' });
  await control(page, 'UnimSelectMode').locator('select').selectOption({ label: 'Big' });
  await tap(page, 'BSave');
  await until(async () => (await text(page, 'BLogin').catch(() => '')) === 'Login', 'English after the restart');
  const cookies = Object.fromEntries((await page.context().cookies()).map((c) => [c.name, c]));
  assert.equal(cookies._lang.value, '3');
  assert.equal(cookies._theme.value, 'ios');
  assert.equal(cookies._view.value, '1');
  for (const name of ['_lang', '_theme', '_view']) {
    assert.equal(cookies[name].path, '/');
    const days = (cookies[name].expires * 1000 - Date.now()) / 86400000;
    assert.ok(days > 38 && days <= 40, `${name} lasts 40 days, got ${days}`);
  }
  assert.equal(await selected(page, 'UnimSelectLang'), 'English');
  await page.context().close();
});

test('the stock edition shows the five stock buttons only', { timeout: 60000 }, async () => {
  const app = await server({ POSLumboVelmora: 'lumbo' });
  const page = await openPage(env.browser, app.url, tablet);
  await signIn(page, '3333');
  for (const name of ['InvList', 'Inv01List', 'UnimBitBtn2', 'UnimBitBtn4', 'UnimBitBtn5'])
    assert.ok(await control(page, name).isVisible(), name);
  assert.ok(!(await control(page, 'UnimBitBtn1').isVisible()));
  await page.context().close();
});

test('rights and the cash shift guard the restaurant screens', { timeout: 60000 }, async () => {
  const app = await server();
  const clerk = await openPage(env.browser, app.url, phone);
  await signIn(clerk, '3333');
  await tap(clerk, 'UnimBitBtn1');
  assert.match(await messageBox(clerk), /Дана функція не доступна \[Продаж\]/);
  await clerk.context().close();

  const noShift = await server({ Vel_terminal_name: 'kassa 9' });
  const waiter = await openPage(env.browser, noShift.url, phone);
  await signIn(waiter, '2222');
  await tap(waiter, 'UnimBitBtn1');
  assert.match(await messageBox(waiter), /Помилка! Відкрийте торгову зміну на основновному терміналі!/);
  await waiter.context().close();
});

test('two devices at once keep their own sessions and languages', { timeout: 60000 }, async () => {
  const app = await server();
  const hungarian = await openPage(env.browser, app.url, tablet, {
    prepare: (context) => context.addCookies([{ name: '_lang', value: '2', url: app.url }]),
  });
  const ukrainian = await openPage(env.browser, app.url, phone);
  await until(async () => (await text(hungarian, 'BLogin')) === 'Login', 'Hungarian sign-in button');
  await until(async () => (await text(ukrainian, 'BLogin')) === 'Вхід', 'Ukrainian sign-in button');
  await signIn(hungarian, '2222');
  await signIn(ukrainian, '5555');
  assert.equal(await text(hungarian, 'UnimBitBtn1'), 'Asztalok');
  assert.equal(await text(ukrainian, 'UnimBitBtn1'), 'Столи');
  assert.match(await hungarian.locator('.wu-form.wu-top ion-title').innerText(), /Андрій Мельник/);
  assert.match(await ukrainian.locator('.wu-form.wu-top ion-title').innerText(), /Марія Шевченко/);
  await hungarian.context().close();
  await ukrainian.context().close();
});

test('markup in database texts is shown as text', { timeout: 60000 }, async () => {
  const app = await server({}, ["update USERPRIVILAGE set TEXT = '<b>Bold</b> & <i>Co</i>' where IDPASSWORD = '2222'"]);
  const page = await openPage(env.browser, app.url, phone);
  await signIn(page, '2222');
  const title = page.locator('.wu-form.wu-top ion-title');
  assert.match(await title.innerText(), /<b>Bold<\/b> & <i>Co<\/i>/);
  assert.equal(await title.locator('b, i').count(), 0);
  await page.context().close();
});
