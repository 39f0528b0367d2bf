// The card payment screen in a real browser against qx_tablet and the
// project's terminal simulator: the split of a bill between two terminals,
// the confirmation, the progress and the log, the stop button, a refused
// connection, and what the header holds afterwards. The simulator checks
// every request the server sends against the protocol byte for byte.
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { binDir, control, openPage, startProgram } from './harness.mjs';
import {
  browserAndServers, tap, text, until, top, onTop, value, openTable, order, billMenu, querySql, startServer,
} from './system.mjs';
import { openIn, viewports, withScreenshot, assertVisible, assertHidden, shownBox, inside } from './visual.mjs';

const env = browserAndServers();

const kPleaseWait = 'Зачекайте будь ласка...';
const kHandshake = ['ідентифікація', "перевірка зв'язку", kPleaseWait];

const ping = { method: 'PingDevice', step: 0, error: false, errorDescription: '' };
// PAX A930 takes the next request at once: no pause after the handshake.
const identify = { method: 'identify', step: 0, error: false, errorDescription: '', params: { vendor: 'PAX', model: 'A930' } };
const approved = (rrn) => ({
  method: 'Purchase', step: 0, error: false, errorDescription: '',
  params: { rrn, approvalCode: 'A1', invoiceNumber: '7', pan: '************1234', issuerName: 'DEMO', merchant: '5', terminalId: 'T1' },
});
const status = (code) => ({ method: 'ServiceMessage', step: 0, error: false, params: { msgType: 'getLastStatMsgCode', LastStatMsgCode: code } });
const once = (message) => [{ chunks: [message] }];

// build/bin/terminal-sim on a free loopback port with a script; it prints
// every request and every breach of the protocol.
async function startTerminal(script) {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'e2e-terminal-'));
  const file = path.join(dir, 'script.json');
  await fs.writeFile(file, JSON.stringify(script));
  const child = spawn(path.join(binDir, 'terminal-sim'), ['--script', file], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const port = await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/listening on 127\.0\.0\.1:(\d+)/);
      if (m) resolve(Number(m[1]));
    });
    exited.then((code) => reject(new Error(`terminal-sim exited with ${code}`)));
  });
  const lines = (word) => out.split('\n').filter((l) => l.startsWith(`${word} `));
  const requests = () => lines('request').map((l) => {
    const [, kind, ...bytes] = l.split(' ');
    return { kind, bytes: JSON.parse(bytes.join(' ')) };
  });
  const terminal = {
    port,
    requests,
    kinds: () => requests().map((r) => r.kind),
    purchases: () => requests().filter((r) => r.kind === 'Purchase').map((r) => r.bytes),
    mismatches: () => lines('mismatch'),
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
      await fs.rm(dir, { recursive: true, force: true });
    },
  };
  env.terminals = [...(env.terminals || []), terminal];
  return terminal;
}

// Every simulator of a test ends with it, and none may have seen a request
// that breaks the protocol.
async function stopTerminals() {
  for (const t of env.terminals || []) {
    await t.stop();
    assert.deepEqual(t.mismatches(), [], 'requests that break the protocol');
  }
  env.terminals = [];
}

const terminals = (port1, port2 = port1) => ({
  IP1: '127.0.0.1', IPPort1: port1, Marchant1: 11, IP2: '127.0.0.1', IPPort2: port2, Marchant2: 22,
  POSTerminalColor1: '0', POSTerminalColor2: '1',
});

const stopButton = (page) => control(page, 'UnimBitBtn5');
const amount = async (page, name) => Number((await value(page, name)).replace(/\s/g, ''));
const caption = async (page, name) => (await control(page, name).locator('.wu-caption').innerText()).trim();
const logLines = async (page) => (await value(page, 'TitleMemo')).split('\n').filter((l) => l !== '');
const shown = async (locator) => locator.isVisible();

// The box on screen: its text, then the button with this role is tapped.
// A box that follows at once comes while the answered one still fades out:
// the newest box is the one to answer, and it is gone once it has faded.
async function answer(page, role) {
  const open = page.locator('ion-alert.wu-box:not(.overlay-hidden)');
  await open.first().waitFor();
  const box = await open.last().elementHandle();
  const message = (await (await box.$('.alert-message')).innerText()).trim();
  await (await box.$(`button.wu-box-${role}`)).click();
  await page.waitForFunction((el) => !el.isConnected || el.classList.contains('overlay-hidden'), box);
  return message;
}

const noBoxOpen = async (page) => (await page.locator('ion-alert.wu-box:not(.overlay-hidden)').count()) === 0;

// What the screen shows right after it opened, on any of the three screens.
async function checkOpened(page, panels) {
  await onTop(page, 'frmPrivat');
  await until(async () => (await caption(page, 'UnimBitBtn4')) === 'Закрити', 'captions set on show');
  assert.match(await top(page).locator('ion-title').first().innerText(), /Privat 24/);
  for (const n of [1, 2]) {
    const panel = control(page, `BankP${n}`);
    if (!panels.includes(n)) {
      await assertHidden(panel, `panel ${n}`);
      continue;
    }
    await assertVisible(panel, `panel ${n}`);
    assert.match(await panel.innerText(), new RegExp(`Оплата ${n}`));
    await assertVisible(control(page, `UnimBitBtn${n}`), `pay button ${n}`);
    assert.equal(await caption(page, `UnimBitBtn${n}`), 'Оплата');
  }
  await assertVisible(control(page, 'UnimBitBtn4'), 'close button');
  await assertHidden(control(page, 'UnimBitBtn3'), 'save button');
  await assertHidden(stopButton(page), 'stop button');
  assert.deepEqual(await logLines(page), [], 'empty log');
  assert.equal(await text(page, 'TitleLabel'), '');
}

// Waits until a purchase started by a Yes has ended; the stop button shows
// while it runs, inside the screen.
async function purchaseRuns(page, what) {
  await until(() => shown(stopButton(page)), `${what}: stop button while the purchase runs`);
  await assertVisible(stopButton(page), `${what}: stop button`);
  assert.equal(await caption(page, 'UnimBitBtn5'), 'Скасувати');
  await until(async () => !(await shown(stopButton(page))), `${what}: the purchase ends`, 40000);
  await until(async () => (await text(page, 'TitleLabel')) === '', `${what}: status emptied at the end`, 3000);
}

async function closeCardScreen(page) {
  await tap(page, 'UnimBitBtn4');
  await onTop(page, 'mdlSale');
}

// Stops the server and reads the payment fields of the open bills it left.
async function openBills(app) {
  let bills;
  await app.stop(async (database) => {
    bills = await querySql(database,
      'select idkey, idparam, amountback, bankamount1, bankamount2, banktext1, banktext2 from invoice03 ' +
      'where idsave = 0 or idsave is null order by idkey');
  });
  return bills;
}

test('two terminals on the phone: order of payments, confirmation, progress, log and the stored results',
  { timeout: 150000 }, async () => {
    const sim = await startTerminal({ PingDevice: once(ping), identify: once(identify), Purchase: [{ chunks: [approved('R1')] }, { chunks: [approved('R2')] }] });
    // Terminal 1 gets the borshch at 122.75 twice, terminal 2 the coffee.
    const app = await env.server(terminals(sim.port), [
      'update dealership03 set saleprice = 122.75, salepriceexpect = 122.75, salepricedoc = 122.75 where idkey = 5102',
    ]);
    const page = await openIn(env.browser, app.url, viewports['phone portrait']);
    try {
      await withScreenshot(page, 'card payment two terminals', async () => {
        await openTable(page, '2222', 'Стіл 2', { seats: true });
        await billMenu(page, 'Оплата чеку');
        await checkOpened(page, [1, 2]);
        assert.equal(await amount(page, 'CalcPay1'), 245.5);
        assert.equal(await amount(page, 'CalcPay2'), 45);

        // Terminal 2 waits for terminal 1.
        await tap(page, 'UnimBitBtn2');
        assert.equal(await answer(page, 'ok'), 'Для проведення другої оплати слід провести першу');
        // No sends nothing.
        await tap(page, 'UnimBitBtn1');
        assert.equal(await answer(page, 'no'), 'Провести платіж на суму 245.50?');
        await new Promise((r) => setTimeout(r, 500));
        assert.deepEqual(sim.kinds(), [], 'nothing sent before a Yes');
        assert.equal(await value(page, 'UnimDBNumberEdit1'), await value(page, 'UnimDBNumberEdit2'), 'both unpaid alike');

        await tap(page, 'UnimBitBtn1');
        assert.equal(await answer(page, 'yes'), 'Провести платіж на суму 245.50?');
        await until(async () => (await text(page, 'TitleLabel')) === 'Авторизація...', 'status during the handshake');
        await purchaseRuns(page, 'terminal 1');
        assert.deepEqual(await logLines(page), kHandshake, 'log, newest line first');
        assert.equal(await amount(page, 'UnimDBNumberEdit1'), 245.5);

        // A paid terminal asks nothing and sends nothing.
        const sent = sim.kinds().length;
        await tap(page, 'UnimBitBtn1');
        await new Promise((r) => setTimeout(r, 1500));
        assert.ok(await noBoxOpen(page), 'no question for a paid terminal');
        assert.equal(sim.kinds().length, sent);
        assert.equal(await text(page, 'TitleLabel'), '');

        await tap(page, 'UnimBitBtn2');
        assert.equal(await answer(page, 'yes'), 'Провести платіж на суму 45.00?');
        await purchaseRuns(page, 'terminal 2');
        assert.equal(await amount(page, 'UnimDBNumberEdit2'), 45);
        assert.deepEqual(await logLines(page), kHandshake);
        await closeCardScreen(page);
      });
    } finally {
      await page.context().close();
    }
    assert.deepEqual(sim.kinds(), ['PingDevice', 'identify', 'Purchase', 'PingDevice', 'identify', 'Purchase']);
    const [first, second] = sim.purchases();
    assert.match(first, /"amount":"245.5",\r\n {4}"discount":"0",\r\n {4}"merchantId":"11"/);
    assert.match(second, /"amount":"45",\r\n {4}"discount":"0",\r\n {4}"merchantId":"22"/);
    await stopTerminals();
    const bill = (await openBills(app)).find((b) => b.IDKEY === '5101');
    assert.equal(bill.IDPARAM, '1');
    assert.equal(Number(bill.BANKAMOUNT1), 245.5);
    assert.equal(Number(bill.BANKAMOUNT2), 45);
    assert.match(bill.BANKTEXT1, /^RRN R1\| AID A1\| TID 7\| PAN \*+1234\| IssuerName DEMO\| MerchantID 5\| TerminalID T1$/);
    assert.match(bill.BANKTEXT2, /^RRN R2\|/);
  });

test('on the tablet: a bill for terminal 2 only, closing without payment, then a bill for both',
  { timeout: 150000 }, async () => {
    const sim = await startTerminal({ PingDevice: once(ping), identify: once(identify), Purchase: once(approved('R3')) });
    // Every line of table 2 is a bar item: terminal 2 only.
    const app = await env.server(terminals(sim.port), ['update dealership03 set idcolor = 1 where idinvoice03 = 5101']);
    const page = await openIn(env.browser, app.url, viewports.tablet);
    try {
      await withScreenshot(page, 'card payment terminal 2 only', async () => {
        await openTable(page, '2222', 'Стіл 2', { seats: true });
        await billMenu(page, 'Оплата чеку');
        await checkOpened(page, [2]);
        assert.equal(await amount(page, 'CalcPay2'), 215);
        // With nothing to pay on terminal 1, terminal 2 goes first.
        await tap(page, 'UnimBitBtn2');
        assert.equal(await answer(page, 'yes'), 'Провести платіж на суму 215.00?');
        await purchaseRuns(page, 'terminal 2');
        assert.equal(await amount(page, 'UnimDBNumberEdit2'), 215);
        await closeCardScreen(page);

        // A new bill with a kitchen and a bar line: both panels again.
        await top(page).locator('.wu-close').click();
        await onTop(page, 'mdlTables');
        await top(page).locator('.wu-button').filter({ hasText: 'Барна стійка' }).first().click();
        await onTop(page, 'mdlSale');
        await order(page, 'Борщ', 'Борщ український з пампушками');
        await order(page, 'Капучино', 'Капучино');
        await billMenu(page, 'Оплата чеку');
        await checkOpened(page, [1, 2]);
        assert.equal(await amount(page, 'CalcPay1'), 85);
        assert.equal(await amount(page, 'CalcPay2'), 55);
        await closeCardScreen(page);
      });
    } finally {
      await page.context().close();
    }
    await stopTerminals();
    const bills = await openBills(app);
    const paid = bills.find((b) => b.IDKEY === '5101');
    assert.equal(paid.IDPARAM, '1');
    assert.equal(Number(paid.BANKAMOUNT2), 215);
    assert.equal(Number(paid.BANKAMOUNT1), 0);
    const fresh = bills.filter((b) => !['5101', '5201'].includes(b.IDKEY));
    assert.equal(fresh.length, 1, 'one new bill');
    assert.equal(fresh[0].IDPARAM, '0', 'closed without a card payment: cash');
    assert.equal(Number(fresh[0].AMOUNTBACK), 0);
  });

test('phone held sideways: stop during a purchase sends the interrupt; a refused connection is one log line and a message',
  { timeout: 150000 }, async () => {
    // The terminal never answers the purchase and reports that it waits
    // for the card whenever it is asked.
    const sim = await startTerminal({ PingDevice: once(ping), identify: once(identify), Purchase: [{ chunks: [] }], getLastStatMsgCode: once(status(9)) });
    const app = await env.server(terminals(sim.port));
    const page = await openIn(env.browser, app.url, viewports['phone landscape']);
    try {
      await withScreenshot(page, 'card payment stop and refused', async () => {
        await openTable(page, '2222', 'Стіл 2', { seats: true });
        await billMenu(page, 'Оплата чеку');
        await checkOpened(page, [1, 2]);
        await tap(page, 'UnimBitBtn1');
        assert.equal(await answer(page, 'yes'), 'Провести платіж на суму 170.00?');
        await until(async () => (await text(page, 'TitleLabel')) === 'Очікую картку', 'the terminal\'s status', 20000);
        await assertVisible(stopButton(page), 'stop button while the terminal waits');
        await tap(page, 'UnimBitBtn5');
        await until(async () => sim.kinds().includes('interrupt'), 'interrupt sent', 20000);
        await until(async () => !(await shown(stopButton(page))), 'the purchase ends', 20000);
        assert.deepEqual(await logLines(page), kHandshake);
        assert.equal(await value(page, 'UnimDBNumberEdit1'), await value(page, 'UnimDBNumberEdit2'), 'nothing paid');

        // The terminal said nothing after the interrupt: it may have taken the
        // money, and the next payment of the bill asks to check its receipts.
        await stopTerminals();
        await tap(page, 'UnimBitBtn1');
        assert.match(await answer(page, 'yes'),
          /^Оплата карткою на суму 170\.00 на терміналі 1 \(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\) могла пройти: її результат невідомий\. Перевірте чеки терміналу\. Провести оплату ще раз\?$/);
        // The terminal is gone: the connection is refused.
        assert.equal(await answer(page, 'yes'), 'Провести платіж на суму 170.00?');
        const refused = await answer(page, 'ok');
        assert.match(refused, /refused/i);
        assert.deepEqual(await logLines(page), [`Connection ${refused}`, kPleaseWait]);
        await until(async () => !(await shown(stopButton(page))), 'no stop button after the error', 5000);
        await closeCardScreen(page);
      });
    } finally {
      await page.context().close();
    }
    assert.deepEqual(sim.kinds(), ['PingDevice', 'identify', 'Purchase', 'getLastStatMsgCode', 'interrupt']);
  });

test('a terminal that drops the connection in the middle of its answer: the waiter reads it in the session\'s language and the purchase ends',
  { timeout: 90000 }, async () => {
    const sim = await startTerminal({
      PingDevice: once(ping), identify: once(identify),
      Purchase: [{ chunks: ['{"method":"Purchase","step":0,"error":false,"par'], close: true }],
    });
    const app = await env.server(terminals(sim.port));
    const page = await openPage(env.browser, app.url, viewports['phone portrait'], {
      prepare: (context) => context.addCookies([{ name: '_lang', value: '3', url: app.url }]),
    });
    try {
      await withScreenshot(page, 'card payment connection dropped', async () => {
        await openTable(page, '2222', 'Стіл 2', { seats: true });
        await billMenu(page, 'Payment');
        await onTop(page, 'frmPrivat');
        await tap(page, 'UnimBitBtn1');
        await answer(page, 'yes');
        const message = await answer(page, 'ok');
        assert.equal(message, 'The connection to the terminal failed. The details are in the log');
        assert.equal((await logLines(page))[0], `Connection ${message}`);
        await until(async () => !(await shown(stopButton(page))), 'no stop button once the purchase ended', 5000);
        await until(async () => (await text(page, 'TitleLabel')) === '', 'status emptied', 3000);
        assert.equal(await value(page, 'UnimDBNumberEdit1'), await value(page, 'UnimDBNumberEdit2'), 'nothing paid');
        await closeCardScreen(page);
      });
    } finally {
      await page.context().close();
    }
    assert.deepEqual(sim.kinds(), ['PingDevice', 'identify', 'Purchase']);
    await stopTerminals();
    const log = await fs.readFile(path.join(app.dir, 'qx_tablet.log'), 'utf8');
    assert.match(log, /Card terminal 1: Connection closed by the peer/, 'the detail in the log');
  });

// The log area as the waiter sees it: the text box of the memo, inside the
// viewport and its panel, below the status line, above the close bar, and
// filling the panel's height down to its bottom.
async function checkLogArea(page, what) {
  const panel = await assertVisible(control(page, 'LogPanel'), `${what}: log panel`);
  const log = await assertVisible(control(page, 'TitleMemo').locator('textarea'), `${what}: log area`);
  const bar = await assertVisible(control(page, 'UnimContainerPanel1'), `${what}: close bar`);
  const label = await shownBox(control(page, 'TitleLabel'));
  const stop = await shownBox(stopButton(page));
  const above = Math.max(panel.top, label?.bottom ?? 0, stop?.bottom ?? 0);
  const where = `log area at ${Math.round(log.top)}..${Math.round(log.bottom)}, panel ${Math.round(panel.top)}..${Math.round(panel.bottom)}, close bar from ${Math.round(bar.top)}`;
  assert.ok(inside(log, panel), `${what}: ${where}: outside its panel`);
  assert.ok(log.bottom <= bar.top + 1, `${what}: ${where}: covered by the close bar`);
  assert.ok(log.top >= above - 1, `${what}: ${where}: under the status line or the stop button`);
  assert.ok(log.bottom >= panel.bottom - 2 && log.top <= above + 2, `${what}: ${where}: does not fill its panel`);
  const lines = await readableLines(control(page, 'TitleMemo').locator('textarea'));
  assert.ok(lines >= 2, `${what}: ${where}: room for ${lines} lines of the log`);
}

// Whole lines of text the text box shows: its height inside the padding over
// the height of a line.
async function readableLines(textarea) {
  return textarea.evaluate((el) => {
    const style = getComputedStyle(el);
    const line = parseFloat(style.lineHeight) || 1.2 * parseFloat(style.fontSize);
    const inner = el.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    return Math.floor(inner / line);
  });
}

for (const [name, viewport] of Object.entries(viewports)) {
  test(`the payment log fills its panel, shows two lines at least and stays clear of the close bar · ${name}`, { timeout: 90000 }, async () => {
    const sim = await startTerminal({ PingDevice: once(ping), identify: once(identify), Purchase: [{ chunks: [] }], getLastStatMsgCode: once(status(9)) });
    const app = await env.server(terminals(sim.port));
    const page = await openIn(env.browser, app.url, viewport);
    try {
      await withScreenshot(page, `card payment log ${name}`, async () => {
        await openTable(page, '2222', 'Стіл 2', { seats: true });
        await billMenu(page, 'Оплата чеку');
        await onTop(page, 'frmPrivat');
        await checkLogArea(page, 'opened');
        await tap(page, 'UnimBitBtn1');
        await answer(page, 'yes');
        await until(async () => (await text(page, 'TitleLabel')) === 'Очікую картку', 'the terminal\'s status', 20000);
        await checkLogArea(page, 'while the purchase runs');
        await tap(page, 'UnimBitBtn5');
        await until(async () => !(await shown(stopButton(page))), 'the purchase ends', 20000);
        assert.deepEqual(await logLines(page), kHandshake);
        await checkLogArea(page, 'after the purchase');
      });
    } finally {
      await page.context().close();
    }
    await stopTerminals();
  });
}

// The server killed while the terminal holds the card, and started again on
// the same database and folder: the bill looks unpaid, but the purchase may
// have gone through.
async function killDuringAPurchase() {
  const sim = await startTerminal({
    PingDevice: once(ping), identify: once(identify), Purchase: [{ chunks: [] }], getLastStatMsgCode: once(status(10)),
  });
  const app = await startServer(terminals(sim.port));
  const page = await openIn(env.browser, app.url, viewports['phone portrait']);
  try {
    await withScreenshot(page, 'card payment before the kill', async () => {
      await openTable(page, '2222', 'Стіл 2', { seats: true });
      await billMenu(page, 'Оплата чеку');
      await onTop(page, 'frmPrivat');
      await tap(page, 'UnimBitBtn1');
      assert.equal(await answer(page, 'yes'), 'Провести платіж на суму 170.00?');
      await until(async () => (await text(page, 'TitleLabel')) === 'Процессінг... Зачекайте будь ласка',
        'the terminal at work', 20000);
    });
  } finally {
    const exited = new Promise((resolve) => app.child.once('exit', resolve));
    app.child.kill('SIGKILL');
    await exited;
    await page.context().close();
  }
  const journal = await fs.readFile(path.join(app.dir, 'card-purchases.journal'), 'utf8');
  const ini = await fs.readFile(path.join(app.dir, 'qx_tablet.ini'), 'utf8');
  await fs.rm(app.dir, { recursive: true, force: true });
  await stopTerminals();
  return { journal, ini, database: app.database };
}

// Purchases of a journal without a noted end.
const openPurchases = (journal) => {
  const lines = journal.split('\n').map((l) => l.split('\t'));
  const ended = new Set(lines.filter((f) => f[0] === 'end').map((f) => f[1]));
  return lines.filter((f) => f[0] === 'start' && f.length === 6 && !ended.has(f[1]));
};

test('a purchase cut off by a killed server: after the restart the waiter is told in his language to check the terminal, and an approval after a stop is recorded',
  { timeout: 180000 }, async () => {
    const killed = await killDuringAPurchase();
    const [open] = openPurchases(killed.journal);
    assert.deepEqual(open.slice(2, 5), ['5101', '1', '170.00'], 'the purchase noted before it left');

    const sim = await startTerminal({
      PingDevice: once(ping), identify: once(identify), Purchase: [{ chunks: [] }], getLastStatMsgCode: once(status(9)),
      interrupt: [{ chunks: [approved('R9')], delayMs: 200 }],
    });
    const app = await startProgram({
      program: 'qx_tablet',
      ini: ({ port }) => killed.ini.replace(/^Port=.*$/m, `Port=${port}`).replace(/^IPPort1=.*$/m, `IPPort1=${sim.port}`),
      files: { 'card-purchases.journal': killed.journal },
    });
    env.servers.push(app);
    const page = await openPage(env.browser, app.url, viewports['phone portrait'], {
      prepare: (context) => context.addCookies([{ name: '_lang', value: '3', url: app.url }]),
    });
    const warning = new RegExp(`^A card payment of 170\\.00 on terminal 1 \\(${open[5].replace(/\./g, '\\.')}\\) may have ` +
      'been taken: its result is unknown\\. Check the terminal\'s receipts\\. Pay again\\?$');
    try {
      await withScreenshot(page, 'card payment after the kill', async () => {
        await openTable(page, '2222', 'Стіл 2', { seats: true });
        await billMenu(page, 'Payment');
        await onTop(page, 'frmPrivat');
        // No: nothing goes to the terminal.
        await tap(page, 'UnimBitBtn1');
        const box = page.locator('ion-alert.wu-box:not(.overlay-hidden) .alert-message').last();
        await box.waitFor();
        await assertVisible(box, 'the warning');
        assert.match(await answer(page, 'no'), warning);
        await new Promise((r) => setTimeout(r, 500));
        assert.ok(await noBoxOpen(page), 'no payment question after a no');
        assert.deepEqual(sim.kinds(), []);

        // Checked on the terminal: the payment goes on.
        await tap(page, 'UnimBitBtn1');
        assert.match(await answer(page, 'yes'), warning);
        assert.equal(await answer(page, 'yes'), 'Провести платіж на суму 170.00?');
        await until(async () => (await text(page, 'TitleLabel')) === 'Очікую картку', 'the terminal\'s status', 20000);
        // Stopped just as the terminal took the card: its approval counts.
        await tap(page, 'UnimBitBtn5');
        const told = 'The terminal approved the payment after the stop. The payment has been recorded in the bill.';
        assert.equal(await answer(page, 'ok'), told);
        assert.equal((await logLines(page))[0], told);
        assert.equal(await amount(page, 'UnimDBNumberEdit1'), 170);
        await until(async () => !(await shown(stopButton(page))), 'the purchase ends', 20000);
        await closeCardScreen(page);
      });
    } finally {
      await page.context().close();
    }
    assert.deepEqual(sim.kinds(), ['PingDevice', 'identify', 'Purchase', 'getLastStatMsgCode', 'interrupt']);
    await stopTerminals();
    const journal = await fs.readFile(path.join(app.dir, 'card-purchases.journal'), 'utf8');
    assert.deepEqual(openPurchases(journal), [], 'the old purchase checked, the new one paid');
    const bill = (await querySqlAfterStop(app, killed.database)).find((b) => b.IDKEY === '5101');
    assert.equal(Number(bill.BANKAMOUNT1), 170);
    assert.match(bill.BANKTEXT1, /^RRN R9\|/);
    await fs.rm(path.dirname(killed.database), { recursive: true, force: true });
  });

// The bills a server left, read once it has stopped.
async function querySqlAfterStop(app, database) {
  const result = await app.stop();
  assert.equal(result.code, 0, `exit code, stderr: ${result.stderr}`);
  return querySql(database, 'select idkey, bankamount1, banktext1 from invoice03 order by idkey');
}

test('the payment dialog hands a terminal payment over to the card payment screen', { timeout: 90000 }, async () => {
  // No terminal host: the bill menu opens the payment dialog, whose card
  // button finds the colour lists set.
  const app = await env.server({ POSTerminalColor1: '0', POSTerminalColor2: '5' });
  const page = await openIn(env.browser, app.url, viewports['phone portrait']);
  try {
    await withScreenshot(page, 'card payment from the payment dialog', async () => {
      await openTable(page, '2222', 'Стіл 2', { seats: true });
      await billMenu(page, 'Оплата чеку');
      await onTop(page, 'BillPayment');
      await tap(page, 'UnimBitBtn2');
      await checkOpened(page, [1]);
      assert.equal(await amount(page, 'CalcPay1'), 170);
      // The dialog stays open beneath the card payment screen.
      await tap(page, 'UnimBitBtn4');
      await onTop(page, 'BillPayment');
    });
  } finally {
    await page.context().close();
  }
});
