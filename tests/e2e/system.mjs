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
// run on the database before the server starts.
export async function startServer(posSettings = {}, sql = []) {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'qx-db-'));
  const database = path.join(folder, 'demo.fdb');
  await run(path.join(binDir, 'mkdemodb'), [database]);
  if (sql.length) await runSql(database, sql);
  const pos = { Vel_terminal_name: 'kassa 1', POS_IDDepot: 1, POSLumboVelmora: 'velmora', ...posSettings };
  const app = await startProgram({
    program: 'qx_tablet',
    database,
    ini: ({ port }) =>
      `[Database Setting]\nProtocol=0\nDataBase=${database}\nUserName=SYSDBA\nCodePage=UTF8\n` +
      `[POS Setting]\nPort=${port}\n` +
      Object.entries(pos).map(([k, v]) => `${k}=${v}\n`).join(''),
  });
  const stop = app.stop.bind(app);
  app.stop = async () => {
    const result = await stop();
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
  env.server = async (pos, sql) => {
    const app = await startServer(pos, sql);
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
