// Helpers for the browser tests of the system itself: a server on a fresh
// demo database, taps, texts and message boxes.
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { startProgram, binDir, control, launchBrowser } from './harness.mjs';

const run = promisify(execFile);

// qx_tablet on a demo database of its own (embedded Firebird lets one process
// open a database file), with extra "POS Setting" lines and SQL statements
// run on the database before the server starts; `files` and `env` as
// startProgram's; `sections` adds other sections of the settings file
// ({ Limits: { SignInIdleSeconds: 5 } }).
export async function startServer(posSettings = {}, sql = [], files = {}, env = {}, sections = {}) {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'qx-db-'));
  const database = path.join(folder, 'demo.fdb');
  await run(path.join(binDir, 'mkdemodb'), [database]);
  if (sql.length) await runSql(database, sql);
  const pos = { Vel_terminal_name: 'kassa 1', POS_IDDepot: 1, POSLumboVelmora: 'velmora', ...posSettings };
  const app = await startProgram({
    program: 'qx_tablet',
    database,
    files,
    env,
    ini: ({ port }) =>
      `[Database Setting]\nProtocol=0\nDataBase=${database}\nUserName=SYSDBA\nCodePage=UTF8\n` +
      `[POS Setting]\nPort=${port}\n` +
      Object.entries(pos).map(([k, v]) => `${k}=${v}\n`).join('') +
      Object.entries(sections).map(([name, keys]) =>
        `[${name}]\n` + Object.entries(keys).map(([k, v]) => `${k}=${v}\n`).join('')).join(''),
  });
  const stop = app.stop.bind(app);
  app.database = database;
  // beforeRemove(database) runs once the server has exited, while its
  // database is still there (to read what the server stored).
  app.stop = async (beforeRemove) => {
    const result = await stop();
    if (beforeRemove) await beforeRemove(database);
    await fs.rm(folder, { recursive: true, force: true });
    return result;
  };
  return app;
}

// One browser for a test file and the servers its tests start: the browser
// opens before the first test; after the last one everything is stopped and
// every server must have exited with code 0.
export function browserAndServers() {
  const env = { browser: null, servers: [] };
  before(async () => {
    env.browser = await launchBrowser();
  });
  after(async () => {
    await env.browser?.close();
    for (const app of env.servers) {
      const result = await app.stop();
      assert.equal(result.code, 0, `exit code, stderr: ${result.stderr}`);
    }
  });
  env.server = async (pos, sql, sections) => {
    const app = await startServer(pos, sql, {}, {}, sections);
    env.servers.push(app);
    return app;
  };
  return env;
}

async function runSql(database, statements) {
  const script = statements.map((s) => s + ';\n').join('') + 'commit;\n';
  const child = execFile('isql-fb', ['-q', '-bail', '-user', 'SYSDBA', database]);
  child.stdin.end(script);
  const code = await new Promise((resolve) => child.on('close', resolve));
  assert.equal(code, 0, 'isql-fb ran the set-up statements');
}

// The rows of a select on a database that no server holds open: objects of
// column name to the value's text ("<null>" for an empty value).
export async function querySql(database, select) {
  const child = execFile('isql-fb', ['-q', '-ch', 'UTF8', '-user', 'SYSDBA', database]);
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  child.stdin.end(`set list on;\n${select};\n`);
  const code = await new Promise((resolve) => child.on('close', resolve));
  assert.equal(code, 0, `isql-fb ran: ${select}`);
  const rows = [];
  let row = null;
  for (const line of out.split('\n')) {
    const m = line.match(/^(\S+)\s+(.*)$/);
    if (!m) {
      row = null;
      continue;
    }
    if (!row) rows.push((row = {}));
    row[m[1]] = m[2].trim();
  }
  return rows;
}

// ---- the waiter's way through the restaurant screens --------------------------

export const top = (page) => page.locator('.wu-form.wu-top');
export const onTop = (page, name) => page.waitForSelector(`.wu-form.wu-top[data-name="${name}"]`);
export const table = (page, name) => top(page).locator('.wu-button').filter({ hasText: name }).first();
export const titleButton = (page, index) => top(page).locator(`.wu-titlebutton[data-index="${index}"]`).click();
export const value = (page, name) => control(page, name).locator('input, textarea').first().inputValue();
export const rows = (page, grid) => control(page, grid).locator('.wu-row');

// Signs in and opens the bill of a table on the order screen.
export async function openTable(page, password, name, { seats = false } = {}) {
  await signIn(page, password);
  await tap(page, 'UnimBitBtn1');
  await onTop(page, 'mdlTables');
  await table(page, name).click();
  if (seats) {
    // The table as a whole: the first seat row, current when nothing is tapped.
    await onTop(page, 'mdlChiar');
    await tap(page, 'UnimBitBtn1');
  }
  await onTop(page, 'mdlSale');
}

// Finds a menu item by name and taps it: the line editor of its new line.
export async function openLineEditor(page, search, item) {
  const field = control(page, 'SearchText').locator('input');
  await field.fill(search);
  await field.press('Enter');
  const row = rows(page, 'mGrid').filter({ hasText: item });
  // The menu shown before the search may list the item already: wait for
  // the search's own answer, or the tap races it.
  const found = (t) => t.toLowerCase().includes(search.toLowerCase());
  await until(async () => (await rows(page, 'mGrid').allInnerTexts()).every(found) && (await row.count()) === 1,
    `menu lists ${item}`);
  await row.click();
  await onTop(page, 'UnimBillrow');
}

// Finds a menu item by name and adds it through the line editor.
export async function order(page, search, item) {
  await openLineEditor(page, search, item);
  assert.equal(await value(page, 'UnimDBEdit2'), item);
  await tap(page, 'UnimBitBtn1');
  await onTop(page, 'mdlSale');
}

// Opens the order screen's bill menu and taps the item with this caption.
export async function billMenu(page, caption) {
  await titleButton(page, 2);
  const item = top(page).locator('.wu-menu-item', { hasText: caption });
  await item.waitFor();
  await item.click();
}

export async function tap(page, name) {
  await control(page, name).locator('ion-button, .wu-button-inner').first().click();
}

export async function text(page, name) {
  return (await control(page, name).innerText()).trim();
}

export async function until(f, what, ms = 8000) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await f();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`${what}: ${last}`);
}

// The text of the message box on screen; closes it.
export async function messageBox(page) {
  const box = page.locator('ion-alert.wu-box:not(.overlay-hidden)');
  await box.waitFor();
  const message = (await box.innerText()).trim();
  await box.locator('button').first().click();
  await box.waitFor({ state: 'hidden' });
  return message;
}

export async function typePassword(page, password) {
  const input = control(page, 'mPassword').locator('input');
  await input.fill(password);
  return input;
}

// Signs in with Enter in the password field and waits for the main menu.
export async function signIn(page, password) {
  const input = await typePassword(page, password);
  await input.press('Enter');
  await page.waitForSelector('.wu-form.wu-top[data-name="MainmForm"]');
}

// Types into a stock screen's search field (editable once it has the focus)
// and presses Enter.
export async function search(page, what) {
  const field = control(page, 'SearchText').locator('input').first();
  await field.click();
  await control(page, 'SearchText').locator('ion-input:not([readonly])').waitFor({ timeout: 5000 });
  await field.fill(what);
  await field.press('Enter');
}
