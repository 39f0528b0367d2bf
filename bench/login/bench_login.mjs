// bench_login: how long after navigation the sign-in screen stands drawn in
// headless Chromium, against the real qx_tablet on a demo database over
// loopback. Drawn means: the sign-in form on top, its button and password
// field rendered by their Ionic components with a size on the screen.
//
// Each sample opens a fresh browser context (empty cache). Measured in the
// same run, alternating: the page as served, whose runtime is one bundled
// module, and as the baseline a second qx_tablet laid out without the
// bundle, whose page names the runtime's separate modules up front (the
// fallback, and how the runtime was served before it was bundled).
// Also the second visit of a context, from the browser's cache.
// Goal: the page as served drawn within 300 ms; the ratio line comes last.
//
//   node bench/login/bench_login.mjs [samples]
import { launchBrowser, phone } from '../../tests/e2e/harness.mjs';
import { startServer } from '../../tests/e2e/system.mjs';

const samples = Number(process.argv[2] || 15);

// Runs in the page from its first script on: the time (from navigation
// start) of the first frame in which the sign-in screen is drawn.
function watchForLogin() {
  const drawn = () => {
    const form = document.querySelector('.wu-form.wu-top');
    const button = form?.querySelector('[data-name="BLogin"] ion-button.hydrated');
    const input = form?.querySelector('[data-name="mPassword"] ion-input.hydrated input');
    if (!button || !input) return false;
    const box = button.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && button.textContent.trim() !== '';
  };
  const frame = () => {
    if (drawn()) window.loginDrawnAt = performance.now();
    else requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function drawnAt(page) {
  await page.waitForFunction(() => window.loginDrawnAt !== undefined, null, { timeout: 60000 });
  return page.evaluate(() => window.loginDrawnAt);
}

// One cold visit and one visit from the cache in a fresh context; times in ms.
async function visit(browser, url) {
  const context = await browser.newContext({ viewport: phone, hasTouch: true, isMobile: true });
  await context.addInitScript(watchForLogin);
  const page = await context.newPage();
  await page.goto(url);
  const cold = await drawnAt(page);
  await page.goto(url);
  const warm = await drawnAt(page);
  await context.close();
  return { cold, warm };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const servers = {
  bundle: await startServer(),
  modules: await startServer({}, [], { 'cgi/1579_unim/runtime.bundle.js': null }),
};
const browser = await launchBrowser();
try {
  // The servers' first sessions and the disk cache.
  for (const app of Object.values(servers)) await visit(browser, app.url);
  const runs = { bundle: { cold: [], warm: [] }, modules: { cold: [], warm: [] } };
  for (let i = 0; i < samples; i++) {
    for (const [name, app] of Object.entries(servers)) {
      const t = await visit(browser, app.url);
      runs[name].cold.push(t.cold);
      runs[name].warm.push(t.warm);
    }
  }
  const figure = (name, what) => median(runs[name][what]);
  console.log(`samples: ${samples} of each, phone viewport, median ms from navigation to the sign-in screen drawn`);
  console.log(`as served (bundle), first visit:      ${figure('bundle', 'cold').toFixed(1)} ms (goal <= 300 ms)`);
  console.log(`as served (bundle), from the cache:   ${figure('bundle', 'warm').toFixed(1)} ms`);
  console.log(`separate modules, first visit:        ${figure('modules', 'cold').toFixed(1)} ms`);
  console.log(`separate modules, from the cache:     ${figure('modules', 'warm').toFixed(1)} ms`);
  console.log(`ratio first visit as served / separate modules: ${(figure('bundle', 'cold') / figure('modules', 'cold')).toFixed(2)}`);
} finally {
  await browser.close();
  for (const app of Object.values(servers)) {
    const result = await app.stop();
    if (result.code !== 0) console.error(`qx_tablet exited with ${result.code}: ${result.stderr}`);
  }
}
