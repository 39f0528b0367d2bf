// What the user sees, checked in the browser: visibility, position inside the
// viewport or a box, colours, cut texts and pictures, on the three screens a
// waiter or clerk uses (phone portrait and landscape, tablet). Shared by the
// screen tests.
//
//   import { viewports, screenTable, assertVisible, textLook, cutTexts } from './visual.mjs';
//
//   screenTable(env, {
//     'tables screen': {
//       open: async (page, app) => { ... go to the screen ... },
//       check: async (page, viewport) => { assertVisible(...); ... },
//     },
//   });                                  // one test per screen and viewport
//
// Every check reads what the browser has laid out (computed styles and boxes);
// nothing reads the runtime's state. A failing test leaves a screenshot in
// build/e2e-failures/ named after the screen and the viewport.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { repoRoot } from './harness.mjs';

export const viewports = {
  'phone portrait': { width: 390, height: 844, mobile: true },
  'phone landscape': { width: 844, height: 390, mobile: true },
  tablet: { width: 1024, height: 768, mobile: false },
};

export const failureDir = path.join(repoRoot, 'build', 'e2e-failures');

// A page in a fresh context (its own cookies) sized as the viewport, with
// touch, waiting until the runtime has drawn its first form; `prepare`
// (optional) readies the context first (cookies of the device).
export async function openIn(browser, url, viewport, prepare) {
  const { width, height, mobile } = viewport;
  const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: !!mobile });
  if (prepare) await prepare(context);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('.wu-form.wu-top', { timeout: 15000 });
  return page;
}

function fileName(label) {
  return label.replace(/[^\p{L}\p{N}]+/gu, '-').replace(/^-|-$/g, '') + '.png';
}

// Runs check(page); when it throws, saves a screenshot of the page first.
export async function withScreenshot(page, label, check) {
  try {
    return await check(page);
  } catch (e) {
    await fs.mkdir(failureDir, { recursive: true });
    const file = path.join(failureDir, fileName(label));
    await page.screenshot({ path: file, fullPage: false }).catch(() => {});
    e.message += `\n  screenshot: ${file}`;
    throw e;
  }
}

// One test per screen and viewport. `env` is browserAndServers() of
// system.mjs (a browser and a server per test); each screen has
//   server: settings for env.server (optional, { pos, sql })
//   cookies: the device's cookies (optional, { name: value })
//   open(page, app, viewport): brings the page to the screen
//   check(page, viewport, name): the checks
// and may name the viewports it runs on (`only: ['tablet']`).
export function screenTable(env, screens, { timeout = 90000, sizes = viewports } = {}) {
  for (const [screen, s] of Object.entries(screens)) {
    for (const [name, viewport] of Object.entries(sizes)) {
      if (s.only && !s.only.includes(name)) continue;
      test(`${screen} · ${name}`, { timeout }, async () => {
        const app = await env.server(s.server?.pos, s.server?.sql);
        const cookies = Object.entries(s.cookies || {}).map(([name, value]) => ({ name, value, url: app.url }));
        const page = await openIn(env.browser, app.url, viewport, (context) => context.addCookies(cookies));
        try {
          await withScreenshot(page, `${screen} ${name}`, async () => {
            await s.open(page, app, viewport);
            await s.check(page, viewport, name);
          });
        } finally {
          await page.context().close();
        }
      });
    }
  }
}

// ---- boxes --------------------------------------------------------------------

// Waits for the screen the user sees before anything is measured: fonts
// loaded, no animation or transition running (endless ones, such as a
// spinner, aside) and every box of the forms unchanged over a few animation
// frames. A measure taken earlier reads a layout on its way (a dialog still
// sliding in, a text before its font) that no user sees, and fails or passes
// by the machine's load.
export async function settled(page, frames = 3) {
  const stable = await page.evaluate(async (frames) => {
    await document.fonts.ready;
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const moving = () => document.getAnimations().some((a) =>
      a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity);
    const shape = () => [...document.querySelectorAll('.wu-form, .wu-form *, ion-alert, ion-alert *')].map((e) => {
      const r = e.getBoundingClientRect();
      return `${r.left},${r.top},${r.width},${r.height}`;
    }).join(';');
    let last = shape();
    for (let still = 0, tries = 0; tries < 1200; tries++) {
      await frame();
      const now = shape();
      still = now === last && !moving() ? still + 1 : 0;
      last = now;
      if (still >= frames) return true;
    }
    return false;
  }, frames);
  assert.ok(stable, 'the screen never settled');
}

// The element's box when the user can see it (displayed, not hidden, not
// transparent, not of zero size), otherwise null.
export async function shownBox(locator) {
  if ((await locator.count()) === 0) return null;
  return locator.first().evaluate((el) => {
    if (!el.isConnected) return null;
    for (let e = el; e; e = e.parentElement || e.getRootNode()?.host) {
      const s = getComputedStyle(e);
      // Computed styles only: Ionic's scoped components mark children they
      // still show with the hidden attribute.
      if (s.display === 'none' || s.visibility === 'hidden' || Number(s.opacity) === 0) return null;
    }
    const r = el.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) return null;
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  });
}

export async function viewportBox(page) {
  const v = page.viewportSize();
  return { left: 0, top: 0, right: v.width, bottom: v.height, width: v.width, height: v.height };
}

export function inside(inner, outer, slack = 1) {
  return inner.left >= outer.left - slack && inner.top >= outer.top - slack &&
    inner.right <= outer.right + slack && inner.bottom <= outer.bottom + slack;
}

const show = (b) => b && `${Math.round(b.left)},${Math.round(b.top)} ${Math.round(b.width)}x${Math.round(b.height)}`;

// Visible and wholly inside the viewport (reachable without scrolling).
export async function assertVisible(locator, what) {
  await settled(locator.page());
  const box = await shownBox(locator);
  assert.ok(box, `${what}: not visible`);
  const view = await viewportBox(locator.page());
  assert.ok(inside(box, view), `${what}: at ${show(box)}, outside the viewport ${view.width}x${view.height}`);
  return box;
}

export async function assertHidden(locator, what) {
  const n = await locator.count();
  for (let i = 0; i < n; i++) assert.equal(await shownBox(locator.nth(i)), null, `${what}: visible`);
}

// Every element that `inner` matches lies inside the box of `outer`; with
// `across`, only from left to right (rows that scroll out of a list's view
// still lie across it).
export async function assertInside(inner, outer, what, { across = false } = {}) {
  await settled(outer.page());
  const box = await shownBox(outer);
  assert.ok(box, `${what}: the outer box is not visible`);
  const bounds = across ? { ...box, top: -Infinity, bottom: Infinity } : box;
  const n = await inner.count();
  for (let i = 0; i < n; i++) {
    const b = await shownBox(inner.nth(i));
    if (!b) continue;
    assert.ok(inside(b, bounds), `${what}: element ${i} at ${show(b)} outside ${show(box)}`);
  }
}

// The two elements are both visible and neither covers any part of the other.
export async function assertApart(a, b, what) {
  await settled(a.page());
  const [boxA, boxB] = [await shownBox(a), await shownBox(b)];
  assert.ok(boxA && boxB, `${what}: not both visible`);
  const apart = boxA.right <= boxB.left || boxB.right <= boxA.left || boxA.bottom <= boxB.top || boxB.bottom <= boxA.top;
  assert.ok(apart, `${what}: ${show(boxA)} and ${show(boxB)} overlap`);
}

// The box a field offers to type in: the nearest box around its input,
// inside the field, that the user can make out from the panel behind it (a
// border on every side or a fill of another colour). Null when there is none.
export async function typingBox(field) {
  await settled(field.page());
  return field.first().evaluate((root) => {
    const input = root.querySelector('input, textarea');
    if (!input) return null;
    const clear = (c) => c === 'transparent' || /rgba\(.*,\s*0\)$/.test(c);
    const paintBehind = (e) => {
      for (; e; e = e.parentElement || e.getRootNode()?.host) {
        const c = getComputedStyle(e).backgroundColor;
        if (!clear(c)) return c;
      }
      return 'rgb(255, 255, 255)';
    };
    const panel = paintBehind(root.parentElement);
    for (let e = input; e && e !== root.parentElement; e = e.parentElement) {
      const s = getComputedStyle(e);
      const framed = ['Top', 'Right', 'Bottom', 'Left'].every((side) => parseFloat(s[`border${side}Width`]) >= 1 &&
        s[`border${side}Style`] !== 'none' && !clear(s[`border${side}Color`]) && s[`border${side}Color`] !== panel);
      const filled = !clear(s.backgroundColor) && s.backgroundColor !== panel;
      if (!framed && !filled) continue;
      const r = e.getBoundingClientRect();
      return { framed, filled, left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    }
    return null;
  });
}

// ---- texts --------------------------------------------------------------------

// How many lines the element's text takes on screen.
export async function lineCount(locator) {
  await settled(locator.page());
  return locator.first().evaluate((el) => {
    const tops = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(t);
      for (const r of range.getClientRects()) if (r.width > 0) tops.push(r.top);
    }
    tops.sort((a, b) => a - b);
    // Pieces of one line may stand a pixel or two apart.
    return tops.filter((top, i) => i === 0 || top - tops[i - 1] > 3).length;
  });
}

// Colour and weight of the text as drawn: the computed style of the element
// that holds the text itself (slotted text inherits through shadow trees).
export async function textLook(locator) {
  return locator.first().evaluate((el) => {
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    let holder = el;
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      if (t.textContent.trim() && t.parentElement && getComputedStyle(t.parentElement).display !== 'none') {
        holder = t.parentElement;
        break;
      }
    }
    const s = getComputedStyle(holder);
    return { color: s.color, bold: Number(s.fontWeight) >= 600, text: holder.textContent.trim() };
  });
}

// Texts the user cannot read whole inside the element: a word broken over
// two lines, or text cut at the edge of a box that hides its overflow
// (an ellipsis included). Returns descriptions; empty when all is whole.
export async function cutTexts(locator) {
  await settled(locator.page());
  const n = await locator.count();
  const found = [];
  for (let i = 0; i < n; i++) {
    found.push(...await locator.nth(i).evaluate((root) => {
      const out = [];
      const visible = (e) => {
        for (; e; e = e.parentElement) {
          const s = getComputedStyle(e);
          if (s.display === 'none' || s.visibility === 'hidden') return false;
        }
        return true;
      };
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let t = walker.nextNode(); t; t = walker.nextNode()) {
        if (!t.textContent.trim() || !visible(t.parentElement)) continue;
        const re = /\S+/g;
        for (let m = re.exec(t.textContent); m; m = re.exec(t.textContent)) {
          const range = document.createRange();
          range.setStart(t, m.index);
          range.setEnd(t, m.index + m[0].length);
          const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
          if (tops.size > 1) out.push(`"${m[0]}" broken over lines`);
        }
        // Boxes between the text and the root that clip it, shadow boxes
        // of components included (a slotted text lies in its slot's box).
        const up = (e) => e.assignedSlot || e.parentElement || e.getRootNode().host || null;
        for (let e = t.parentElement; e && e !== root.parentElement; e = up(e)) {
          const s = getComputedStyle(e);
          const clips = s.overflowX !== 'visible' || s.textOverflow === 'ellipsis';
          if (clips && e.scrollWidth > e.clientWidth + 1 && s.overflowX !== 'auto' && s.overflowX !== 'scroll') {
            out.push(`"${e.textContent.trim()}" cut (${e.scrollWidth} > ${e.clientWidth})`);
            break;
          }
        }
      }
      return [...new Set(out)];
    }));
  }
  return found;
}

export async function assertWhole(locator, what) {
  const cut = await cutTexts(locator);
  assert.deepEqual(cut, [], `${what}: ${cut.join('; ')}`);
}

// ---- pictures -------------------------------------------------------------------

// The picture an element shows: an image (src), an inline or icon SVG (its
// markup), or a text glyph that a font on this machine draws. `key` tells
// pictures apart; `drawn` is false for a broken image or a glyph drawn as
// the empty box of a missing character.
export async function pictureOf(locator) {
  return locator.first().evaluate(async (el) => {
    const shown = (e) => {
      const r = e.getBoundingClientRect();
      if (r.width < 2 || r.height < 2) return false;
      for (; e; e = e.parentElement || e.getRootNode()?.host) {
        const s = getComputedStyle(e);
        if (s.display === 'none' || s.visibility === 'hidden') return false;
      }
      return true;
    };
    const all = (root, sel) => {
      const found = [...root.querySelectorAll(sel)];
      for (const e of root.querySelectorAll('*')) if (e.shadowRoot) found.push(...all(e.shadowRoot, sel));
      return found;
    };
    for (const img of all(el, 'img')) {
      if (!shown(img)) continue;
      if (!img.complete) await new Promise((r) => { img.onload = img.onerror = r; });
      return { kind: 'img', key: img.currentSrc || img.src, drawn: img.naturalWidth > 0 };
    }
    for (const svg of all(el, 'svg')) {
      if (!shown(svg)) continue;
      return { kind: 'svg', key: svg.innerHTML, drawn: svg.innerHTML.trim().length > 0 };
    }
    const mark = all(el, '.wu-icon').find(shown);
    const mask = mark && getComputedStyle(mark).webkitMaskImage;
    if (mask && mask.startsWith('url(')) {
      // A picture drawn as a mask over the text colour.
      const img = new Image();
      img.src = mask.slice(4, -1).replace(/^"|"$/g, '');
      await new Promise((r) => { img.onload = img.onerror = r; });
      return { kind: 'mask', key: img.src, drawn: img.naturalWidth > 0 };
    }
    if (mark) {
      const glyph = mark.textContent.trim();
      if (!glyph) return { kind: 'none', key: '', drawn: false };
      // A character no font has is drawn as the same empty box as U+10FFFE.
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 64;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.font = `40px ${getComputedStyle(mark).fontFamily}`;
      const pixels = (text) => {
        ctx.clearRect(0, 0, 64, 64);
        ctx.fillText(text, 4, 48);
        return ctx.getImageData(0, 0, 64, 64).data.join(',');
      };
      const ink = pixels(glyph);
      const drawn = ink !== pixels('\u{10FFFE}') && ink !== pixels('');
      return { kind: 'glyph', key: glyph, drawn };
    }
    return { kind: 'none', key: '', drawn: false };
  });
}

// Each element of `items` shows a drawn picture of its own, different from
// the picture of the element before it.
export async function assertPictures(items, what) {
  const n = await items.count();
  assert.ok(n > 0, `${what}: none found`);
  let before = null;
  for (let i = 0; i < n; i++) {
    const item = items.nth(i);
    if (!(await shownBox(item))) continue;
    const label = `${what} ${i} ("${(await item.innerText()).trim()}")`;
    const pic = await pictureOf(item);
    assert.ok(pic.kind !== 'none', `${label}: no picture`);
    assert.ok(pic.drawn, `${label}: picture ${pic.kind} ${pic.key.slice(0, 60)} not drawn`);
    if (before) assert.notEqual(pic.key, before.key, `${label}: same picture as its neighbour`);
    before = pic;
  }
}
