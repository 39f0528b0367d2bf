// bench_login: how long after navigation the sign-in screen stands drawn in
// headless Chromium, against the real qx_tablet on a demo database over
// loopback. Drawn means: the sign-in form on top, its button and password
// field rendered by their Ionic components with a size on the screen.
//
// Each sample opens a fresh browser context (empty cache). Measured in the
// same run, alternating: the page as served (every runtime module named up
// front), and as the baseline the same page without the module preload
// links, where the browser finds the modules one import level at a time.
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

function withoutPreload(html) {
  return html.replace(/<link rel="modulepreload"[^>]*>\n?/g, '');
}

async function drawnAt(page) {
  await page.waitForFunction(() => window.loginDrawnAt !== undefined, null, { timeout: 60000 });
  return page.evaluate(() => window.loginDrawnAt);
}

// One cold visit and one visit from the cache in a fresh context; times in ms.
async function visit(browser, url, preload) {
  const context = await browser.newContext({ viewport: phone, hasTouch: true, isMobile: true });
  await context.addInitScript(watchForLogin);
  if (!preload) {
    await context.route(url, async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, body: withoutPreload(await response.text()) });
    });
  }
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

const app = await startServer();
// The baseline's page is handed to the browser by the route below, with no
// address of its own, so Chromium counts it as public and would refuse its
// WebSocket to loopback; both variants run without that check.
const browser = await launchBrowser({ args: ['--disable-features=LocalNetworkAccessChecks'] });
try {
  await visit(browser, app.url, true);  // the server's first session and the disk cache
  const runs = { preload: { cold: [], warm: [] }, plain: { cold: [], warm: [] } };
  for (let i = 0; i < samples; i++) {
    for (const [name, preload] of [['preload', true], ['plain', false]]) {
      const t = await visit(browser, app.url, preload);
      runs[name].cold.push(t.cold);
      runs[name].warm.push(t.warm);
    }
  }
  const figure = (name, what) => median(runs[name][what]);
  console.log(`samples: ${samples} of each, phone viewport, median ms from navigation to the sign-in screen drawn`);
  console.log(`as served, first visit:         ${figure('preload', 'cold').toFixed(1)} ms (goal <= 300 ms)`);
  console.log(`as served, from the cache:      ${figure('preload', 'warm').toFixed(1)} ms`);
  console.log(`without preload, first visit:   ${figure('plain', 'cold').toFixed(1)} ms`);
  console.log(`without preload, from the cache: ${figure('plain', 'warm').toFixed(1)} ms`);
  console.log(`ratio first visit as served / without preload: ${(figure('preload', 'cold') / figure('plain', 'cold')).toFixed(2)}`);
} finally {
  await browser.close();
  const result = await app.stop();
  if (result.code !== 0) console.error(`qx_tablet exited with ${result.code}: ${result.stderr}`);
}
