// Browser-test harness shared by every test in tests/e2e.
//
//   import { startProgram, launchBrowser, openPage, phone, tablet } from './harness.mjs';
//
//   const app = await startProgram({
//     program: 'qx_tablet',             // a program in build/bin (or an absolute path)
//     ini: ({ port, database }) => `[Database Setting]\nDataBase=${database}\n[POS Setting]\nPort=${port}\n`,
//     database: '/path/to/test.fdb',    // optional; handed to ini() as is
//     files: { 'css/default.css': '...' },  // optional extra files in the installation (null: removed)
//     port: 8123,                       // optional; a free loopback port otherwise
//   });
//   const browser = await launchBrowser();
//   const page = await openPage(browser, app.url, phone);
//   ...
//   await browser.close();
//   await app.stop();
//
// startProgram lays out a temporary folder like an installation (a copy of
// the program, the cgi/ folder of build/bin, the settings file named after
// the program and written from `ini`), starts the program there on a free
// loopback port and waits until the port answers. stop() sends SIGTERM (the
// quit message), waits for the exit (SIGKILL after 10 s), removes the folder
// and returns { code, signal, stdout, stderr }.
// launchBrowser starts Debian's Chromium headless with a fresh profile.
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
export const binDir = path.join(repoRoot, 'build', 'bin');

export const phone = { width: 390, height: 844 };
export const tablet = { width: 1024, height: 768 };

export async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, child, timeoutMs) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    if (child.exitCode !== null) throw new Error(`program exited with code ${child.exitCode}`);
    const ok = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1');
      s.once('connect', () => { s.destroy(); resolve(true); });
      s.once('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`port ${port} did not open within ${timeoutMs} ms`);
}

// A port that was free a moment ago may be taken by another program on a
// busy machine before ours binds it: then ours tries again on another.
export async function startProgram(options) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await startProgramOnce(options);
    } catch (e) {
      if (options.port !== undefined || attempt === 5 || !/Address already in use/.test(e.message)) throw e;
    }
  }
}

async function startProgramOnce({ program, ini, database = '', files = {}, env = {}, port: wanted, timeoutMs = 20000 }) {
  const source = path.isAbsolute(program) ? program : path.join(binDir, program);
  const name = path.basename(source);
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), `e2e-${name}-`));
  await fs.copyFile(source, path.join(dir, name));
  await fs.chmod(path.join(dir, name), 0o755);
  await fs.cp(path.join(binDir, 'cgi'), path.join(dir, 'cgi'), { recursive: true }).catch(() => {});
  const port = wanted ?? await freePort();
  const text = typeof ini === 'function' ? ini({ port, database, dir }) : ini ?? `[POS Setting]\nPort=${port}\n`;
  await fs.writeFile(path.join(dir, `${name}.ini`), text);
  for (const [rel, content] of Object.entries(files)) {
    if (content === null) {
      await fs.rm(path.join(dir, rel), { force: true });
      continue;
    }
    await fs.mkdir(path.dirname(path.join(dir, rel)), { recursive: true });
    await fs.writeFile(path.join(dir, rel), content);
  }
  const child = spawn(path.join(dir, name), [], { cwd: dir, env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  try {
    await waitForPort(port, child, timeoutMs);
  } catch (e) {
    child.kill('SIGKILL');
    await exited;
    await fs.rm(dir, { recursive: true, force: true });
    throw new Error(`${e.message}\n${stderr}`);
  }
  let stopped = null;
  return {
    port,
    dir,
    url: `http://127.0.0.1:${port}/`,
    child,
    output: () => ({ stdout, stderr }),
    async stop() {
      if (stopped) return stopped;
      stopped = (async () => {
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
        const result = await exited;
        clearTimeout(timer);
        await fs.rm(dir, { recursive: true, force: true });
        return { ...result, stdout, stderr };
      })();
      return stopped;
    },
  };
}

// Playwright gives every launch a fresh temporary profile of its own (it
// refuses a --user-data-dir argument) and removes it on close.
// `args` adds switches of the caller's own.
export async function launchBrowser({ args = [] } = {}) {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', ...args],
  });
}

// A page in a fresh context (its own cookies) with the given viewport,
// opened at url and waiting until the runtime has drawn its first form.
// `prepare(context)` runs before the page opens (routes, init scripts).
export async function openPage(browser, url, viewport = phone, { hasTouch = true, prepare } = {}) {
  const context = await browser.newContext({ viewport, hasTouch, isMobile: viewport.width < 768 });
  if (prepare) await prepare(context);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('.wu-form.wu-top', { timeout: 15000 });
  return page;
}

// The control with this name on the top form (names are the form
// description's object names).
export function control(page, name) {
  return page.locator(`.wu-form.wu-top [data-name="${name}"]`).first();
}
