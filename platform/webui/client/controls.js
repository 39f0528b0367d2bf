import { iconElement } from './icons.js';

// Builders of the browser elements of each control kind, the application of
// their properties and the layout of children (docking like the server's
// Align, box layouts with flex, or places at Left/Top). Texts are set as
// text; only HTML labels and HTML grid cells keep their tags.
import { numberText, dateText, sameNumber } from './fieldtext.js';

const builders = {
  form: buildForm,
  panel: buildPanel, container: buildPanel, fieldset: buildPanel, frame: buildPanel,
  tabsheet: buildPanel, carouselpage: buildPanel,
  scrollbox: buildScrollBox,
  tabpanel: buildTabPanel,
  carousel: buildCarousel,
  button: buildButton,
  label: buildLabel,
  image: buildImage,
  mask: buildMask,
  edit: buildInput, number: buildInput, date: buildInput,
  memo: buildMemo,
  select: buildSelect, combo: buildSelect,
  grid: buildGrid,
  nestedlist: buildNestedList,
  bottommenu: buildBottomMenu,
};

const appliers = {
  form: applyForm,
  panel: applyPanel, container: applyPanel, fieldset: applyPanel, frame: applyPanel,
  tabsheet: applyPanel, carouselpage: applyPanel,
  scrollbox: applyScrollBox,
  tabpanel: applyTabPanel,
  carousel: applyCarousel,
  button: applyButton,
  label: applyLabel,
  image: applyImage,
  mask: () => {},
  edit: applyInput, number: applyInput, date: applyInput,
  memo: applyInput,
  select: applySelect, combo: applySelect,
  grid: applyGrid,
  nestedlist: applyNestedList,
  bottommenu: applyBottomMenu,
};

// Kinds that place themselves (not by their parent's layout).
const selfPlaced = new Set(['bottommenu', 'mask', 'form']);

export function buildControl(node, ctx) {
  node.ctx = ctx;
  const build = builders[node.kind] || buildPanel;
  const el = build(node, ctx);
  el.id = node.id;
  el.classList.add('wu-ctl', `wu-${node.kind}`);
  if (!node.body) node.body = el;
  return el;
}

export function bodyOf(node) {
  return node.body || node.el;
}

// `delta` is what this update changed (everything on the first build),
// `previous` the properties before it.
export function applyProps(node, p, ctx, delta = p, previous = {}) {
  applyCommon(node, p);
  (appliers[node.kind] || applyPanel)(node, p, ctx, delta, previous);
  const parent = node.parent && ctx.nodes.get(node.parent);
  if (parent?.childChanged) parent.childChanged(node);
  if (parent && !selfPlaced.has(node.kind)) placeChild(node, parent);
}

function applyCommon(node, p) {
  const el = node.el;
  if (p.name) el.dataset.name = p.name;
  el.classList.toggle('wu-hidden', p.visible === false);
  el.classList.toggle('wu-disabled', p.enabled === false);
  if (p.hint) el.title = p.hint;
  else el.removeAttribute('title');
  for (const c of node.extraCls || []) el.classList.remove(c);
  node.extraCls = (p.cls || '').split(/\s+/).filter(Boolean);
  for (const c of node.extraCls) el.classList.add(c);
  el.style.backgroundColor = p.color || '';
  const f = p.font || {};
  el.style.fontFamily = f.name || '';
  el.style.fontSize = f.size ? `${f.size}pt` : '';
  el.style.fontWeight = f.bold ? 'bold' : '';
  el.style.fontStyle = f.italic ? 'italic' : '';
  el.style.color = f.color || '';
  if ((p.click || p.hold) && !node.tapBound && !node.ownTaps) {
    node.tapBound = true;
    attachTap(el, () => node.ctx?.sendEvent(node.id, 'click'), () => node.ctx?.sendEvent(node.id, 'hold'),
      () => node.props);
  }
}

// A tap, or a long press when the control asks for it.
export function attachTap(el, onTap, onHold, propsOf) {
  let timer = null;
  let held = false;
  el.addEventListener('pointerdown', () => {
    held = false;
    const p = propsOf();
    if (!p.hold) return;
    timer = setTimeout(() => {
      held = true;
      onHold();
    }, 600);
  });
  const cancel = () => clearTimeout(timer);
  el.addEventListener('pointerup', cancel);
  el.addEventListener('pointerleave', cancel);
  el.addEventListener('click', (e) => {
    cancel();
    if (held) return;
    const p = propsOf();
    if (p.enabled === false || !p.click) return;
    e.stopPropagation();
    onTap();
  });
}

// --- layout --------------------------------------------------------------------

const containers = new Set(['form', 'panel', 'container', 'fieldset', 'frame', 'tabsheet', 'carouselpage']);

export function layoutChildren(node, nodes) {
  if (!node) return;
  if (node.layout) return node.layout(node, nodes);
  if (!containers.has(node.kind) && !node.children.length) return;
  const body = bodyOf(node);
  const kids = node.children.map((id) => nodes.get(id)).filter(Boolean);
  const layout = node.props.layout || 'dock';
  body.classList.toggle('wu-hbox', layout === 'hbox');
  body.classList.toggle('wu-vbox', layout === 'vbox');
  body.classList.toggle('wu-dock', layout === 'dock');
  if (layout !== 'dock') {
    for (const k of kids) body.appendChild(k.el);
  } else {
    const by = (a) => kids.filter((k) => k.props.align === a && !selfPlaced.has(k.kind));
    let middle = node.middle;
    if (!middle) {
      middle = node.middle = document.createElement('div');
      middle.className = 'wu-middle';
    }
    for (const k of by('top')) body.appendChild(k.el);
    body.appendChild(middle);
    for (const k of by('left')) middle.appendChild(k.el);
    for (const k of by('client')) middle.appendChild(k.el);
    for (const k of by('right').reverse()) middle.appendChild(k.el);
    for (const k of by('bottom').reverse()) body.appendChild(k.el);
    for (const k of kids.filter((k) => (k.props.align || 'none') === 'none' || selfPlaced.has(k.kind)))
      body.appendChild(k.el);
  }
  for (const k of kids) if (!selfPlaced.has(k.kind)) placeChild(k, node);
}

const shrinksToContent = new Set(['label', 'button', 'edit', 'number', 'date', 'memo', 'select', 'combo', 'fieldset']);

function px(v) {
  return typeof v === 'number' && v >= 0 ? `${v}px` : '';
}

// Size and position of a child by its alignment and its parent's layout.
export function placeChild(node, parent) {
  const p = node.props;
  const s = node.el.style;
  const m = p.margins || [0, 0, 0, 0];
  s.margin = `${m[1]}px ${m[2]}px ${m[3]}px ${m[0]}px`;
  s.position = s.left = s.top = s.width = s.height = s.flex = s.minHeight = s.maxHeight = '';
  if (parent.place) return parent.place(node);
  const layout = parent.props.layout || 'dock';
  if (layout === 'hbox' || layout === 'vbox') {
    const along = layout === 'hbox' ? 'width' : 'height';
    const across = layout === 'hbox' ? 'height' : 'width';
    if (p.flex > 0) s.flex = `${p.flex} 1 0`;
    else s[along] = px(p[along]);
    // In a row of a given height the row's height limits its children, so
    // the row can give way on a short screen.
    if (across === 'height' && p.height >= 0 && parent.props.height >= 0) {
      s.height = '100%';
      s.maxHeight = px(p.height);
    } else {
      s[across] = px(p[across]);
    }
    return;
  }
  switch (p.align || 'none') {
    case 'top':
    case 'bottom':
      // On a short screen, spacers and tall buttons give up height down to
      // their content, so what is below them stays on the screen; fields
      // and the field sets holding them keep the room they need.
      s.height = px(p.height);
      s.flex = '0 1 auto';
      s.minHeight = shrinksToContent.has(node.kind) ? 'min-content' : '';
      break;
    case 'left':
    case 'right':
      s.width = px(p.width);
      s.flex = '0 0 auto';
      break;
    case 'client':
      s.flex = '1 1 0';
      break;
    default:
      s.position = 'absolute';
      s.left = `${p.left || 0}px`;
      s.top = `${p.top || 0}px`;
      s.width = px(p.width);
      s.height = px(p.height);
  }
}

// --- forms and containers ----------------------------------------------------------

function buildForm(node, ctx) {
  node.ctx = ctx;
  const el = document.createElement('div');
  const dialog = document.createElement('div');
  dialog.className = 'wu-dialog';
  const header = document.createElement('ion-header');
  const toolbar = document.createElement('ion-toolbar');
  const start = document.createElement('ion-buttons');
  start.setAttribute('slot', 'start');
  const title = document.createElement('ion-title');
  const titleText = document.createElement('div');
  titleText.className = 'wu-title-text';
  title.appendChild(titleText);
  const end = document.createElement('ion-buttons');
  end.setAttribute('slot', 'end');
  toolbar.append(start, title, end);
  header.appendChild(toolbar);
  const body = document.createElement('div');
  body.className = 'wu-form-body wu-dock';
  dialog.append(header, body);
  el.appendChild(dialog);
  Object.assign(node, { body, dialog, titleEl: titleText, startButtons: start, endButtons: end });
  onWidthChange(titleText, () => fitTitle(node));
  return el;
}

// A caption takes at most two lines beside the title buttons: a longer one
// is drawn smaller, down to a size still readable.
function fitTitle(node) {
  const el = node.titleEl;
  el.style.fontSize = '';
  if (!el.clientWidth) return;
  const lines = () => el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight);
  for (let size = parseFloat(getComputedStyle(el).fontSize); lines() > 2.5 && size > 11; size--)
    el.style.fontSize = `${size - 1}px`;
}

function applyForm(node, p, ctx) {
  node.titleEl.textContent = p.caption || '';
  node.body.classList.toggle('wu-scroll', !!p.scrollable);
  node.dialog.style.maxWidth = p.clientWidth > 0 ? `${p.clientWidth}px` : '';
  node.dialog.style.maxHeight = p.clientHeight > 0 ? `${p.clientHeight}px` : '';
  node.startButtons.replaceChildren();
  if (p.closeButton) {
    const b = document.createElement('ion-button');
    b.className = 'wu-close';
    b.textContent = '✕';
    b.addEventListener('click', () => ctx.sendEvent(node.id, 'close'));
    node.startButtons.appendChild(b);
  }
  node.endButtons.replaceChildren();
  for (const tb of p.titleButtons || []) {
    if (!tb.visible) continue;
    const b = document.createElement('ion-button');
    b.className = 'wu-titlebutton';
    b.dataset.index = tb.index;
    const icon = iconElement(tb.icon);
    if (icon) b.appendChild(icon);
    if (tb.caption || !icon) b.append(tb.caption || '');
    b.addEventListener('click', () => ctx.sendEvent(node.id, 'titlebutton', { index: tb.index }));
    node.endButtons.appendChild(b);
  }
  fitTitle(node);
}

function buildPanel(node) {
  const el = document.createElement('div');
  if (node.kind === 'fieldset' || node.kind === 'panel') {
    const title = document.createElement('div');
    title.className = 'wu-panel-title';
    el.appendChild(title);
    const body = document.createElement('div');
    body.className = 'wu-panel-body';
    el.appendChild(body);
    node.titleEl = title;
    node.body = body;
  }
  return el;
}

function applyPanel(node, p) {
  if (node.titleEl) {
    node.titleEl.textContent = p.title || '';
    node.titleEl.hidden = !p.title;
  }
  node.el.classList.toggle('wu-border', !!p.border);
}

function buildScrollBox(node) {
  const el = document.createElement('div');
  // Children of a scroll box stand at their Left/Top.
  node.place = (k) => {
    const s = k.el.style;
    s.position = 'absolute';
    s.left = `${k.props.left || 0}px`;
    s.top = `${k.props.top || 0}px`;
    s.width = px(k.props.width);
    s.height = px(k.props.height);
  };
  node.layout = (n, nodes) => {
    for (const id of n.children) {
      const k = nodes.get(id);
      if (!k) continue;
      n.el.appendChild(k.el);
      n.place(k);
    }
  };
  return el;
}

function applyScrollBox(node, p) {
  node.el.style.overflowX = p.scrollX ? 'auto' : 'hidden';
  node.el.style.overflowY = p.scrollY ? 'auto' : 'hidden';
  node.el.classList.toggle('wu-indicators', !!p.indicators);
}

function buildTabPanel(node, ctx) {
  const el = document.createElement('div');
  const bar = document.createElement('div');
  bar.className = 'wu-tabbar';
  const pages = document.createElement('div');
  pages.className = 'wu-tabpages';
  el.append(bar, pages);
  node.bar = bar;
  node.body = pages;
  node.place = () => {};
  node.layout = (n, nodes) => {
    for (const id of n.children) {
      const k = nodes.get(id);
      if (k) pages.appendChild(k.el);
    }
    renderTabs(n, nodes, ctx);
  };
  node.childChanged = () => renderTabs(node, ctx.nodes, ctx);
  return el;
}

function renderTabs(node, nodes, ctx) {
  node.bar.replaceChildren();
  node.children.forEach((id, i) => {
    const sheet = nodes.get(id);
    if (!sheet) return;
    const active = i === node.props.active;
    sheet.el.classList.toggle('wu-inactive', !active);
    const tab = document.createElement('button');
    tab.className = 'wu-tab' + (active ? ' wu-tab-active' : '');
    tab.textContent = sheet.props.title || '';
    tab.hidden = sheet.props.visible === false;
    tab.addEventListener('click', () => {
      if (node.props.active === i) return;
      node.props.active = i;
      renderTabs(node, nodes, ctx);
      ctx.sendEvent(node.id, 'change', { index: i });
    });
    node.bar.appendChild(tab);
  });
}

function applyTabPanel(node, p, ctx) {
  renderTabs(node, ctx.nodes, ctx);
}

function buildCarousel(node, ctx) {
  const el = document.createElement('div');
  const track = document.createElement('div');
  track.className = 'wu-carousel-track';
  const dots = document.createElement('div');
  dots.className = 'wu-carousel-dots';
  el.append(track, dots);
  node.body = track;
  node.dots = dots;
  node.place = () => {};
  node.layout = (n, nodes) => {
    for (const id of n.children) {
      const k = nodes.get(id);
      if (k) track.appendChild(k.el);
    }
    showPage(n, nodes);
  };
  attachSwipe(el, (step) => {
    const next = node.props.active + step;
    if (next < 0 || next >= node.children.length) return;
    node.props.active = next;
    showPage(node, ctx.nodes);
    ctx.sendEvent(node.id, 'change', { index: next });
  });
  return el;
}

// A horizontal swipe calls turn(1) to the left and turn(-1) to the right. A
// finger is followed by its touch events: once the browser pans the page
// it cancels the finger's pointer, but the touch still ends. Mouse and pen
// are followed by their pointer.
function attachSwipe(el, turn) {
  let start = null;
  const begin = (x, y) => (start = { x, y });
  const finish = (x, y) => {
    if (!start) return;
    const dx = x - start.x;
    const dy = y - start.y;
    start = null;
    if (Math.abs(dx) < 60 || Math.abs(dx) < Math.abs(dy)) return;
    turn(dx < 0 ? 1 : -1);
  };
  el.addEventListener('touchstart', (e) => {
    if (e.touches.length === 1) begin(e.touches[0].clientX, e.touches[0].clientY);
    else start = null;
  }, { passive: true });
  el.addEventListener('touchend', (e) => {
    const t = e.changedTouches[0];
    if (t) finish(t.clientX, t.clientY);
  });
  el.addEventListener('touchcancel', () => (start = null));
  el.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch') begin(e.clientX, e.clientY);
  });
  el.addEventListener('pointerup', (e) => {
    if (e.pointerType !== 'touch') finish(e.clientX, e.clientY);
  });
}

function showPage(node, nodes) {
  node.dots.replaceChildren();
  node.children.forEach((id, i) => {
    const k = nodes.get(id);
    if (k) k.el.classList.toggle('wu-inactive', i !== node.props.active);
    const dot = document.createElement('span');
    dot.className = 'wu-dot' + (i === node.props.active ? ' wu-dot-active' : '');
    node.dots.appendChild(dot);
  });
}

function applyCarousel(node, p, ctx) {
  showPage(node, ctx.nodes);
}

// --- buttons, labels, images ----------------------------------------------------------

const uiColors = { action: 'primary', decline: 'danger', confirm: 'success', round: 'primary', normal: 'light' };

function buildButton(node, ctx) {
  node.ctx = ctx;
  node.ownTaps = true;
  const el = document.createElement('div');
  const button = document.createElement('ion-button');
  button.className = 'wu-button-inner';
  const content = document.createElement('span');
  content.className = 'wu-button-content';
  const img = document.createElement('img');
  img.className = 'wu-button-image';
  const icon = document.createElement('span');
  icon.className = 'wu-icon-place';
  const caption = document.createElement('span');
  caption.className = 'wu-caption';
  content.append(img, icon, caption);
  button.appendChild(content);
  const badge = document.createElement('span');
  badge.className = 'wu-badge';
  el.append(button, badge);
  Object.assign(node, { button, img, icon, caption, badge, content });
  // However many lines the badge needs, the caption keeps clear of it: the
  // button's room for its content starts below the badge, and a button too
  // short for both grows downwards.
  const clear = new ResizeObserver(() => keepClearOfBadge(node));
  clear.observe(badge);
  clear.observe(content);
  attachTap(button, () => ctx.sendEvent(node.id, 'click'), () => ctx.sendEvent(node.id, 'hold'),
    () => node.props);
  return el;
}

function keepClearOfBadge(node) {
  const badge = node.badge;
  const reach = badge.hidden ? 0 : Math.ceil(badge.offsetTop + badge.getBoundingClientRect().height) + 2;
  const style = node.button.style;
  if (reach > 0) {
    style.setProperty('--padding-top', `${reach}px`);
    style.setProperty('--padding-bottom', '4px');
    style.minHeight = `${reach + node.content.offsetHeight + 4}px`;
  } else {
    style.removeProperty('--padding-top');
    style.removeProperty('--padding-bottom');
    style.minHeight = '';
  }
}

function applyButton(node, p) {
  node.button.setAttribute('color', uiColors[p.ui] || 'light');
  // The caption carries the font's colour and weight itself: the button's
  // colour scheme would otherwise paint it in its contrast colour.
  const f = p.font || {};
  node.caption.style.color = f.color || '';
  node.caption.style.fontWeight = f.bold ? 'bold' : '';
  node.button.disabled = p.enabled === false;
  node.caption.textContent = p.caption || '';
  node.img.hidden = !p.image;
  if (p.image) node.img.src = p.image;
  if (node.iconName !== (p.icon || '')) {
    node.iconName = p.icon || '';
    node.icon.replaceChildren(...[iconElement(p.icon)].filter(Boolean));
  }
  node.icon.hidden = !p.icon;
  node.content.dataset.iconAlign = p.iconAlign || 'left';
  node.badge.textContent = p.badge || '';
  node.badge.hidden = !p.badge;
}

function buildLabel() {
  return document.createElement('div');
}

function applyLabel(node, p) {
  if (p.html) node.el.innerHTML = p.caption || '';
  else node.el.textContent = p.caption || '';
  node.el.style.textAlign = p.textAlign || 'left';
}

function buildImage(node) {
  const el = document.createElement('div');
  node.img = document.createElement('img');
  el.appendChild(node.img);
  return el;
}

function applyImage(node, p) {
  node.img.hidden = !p.url;
  if (p.url) node.img.src = p.url;
  node.img.style.objectFit = p.stretch ? 'fill' : 'contain';
}

function buildMask() {
  const el = document.createElement('span');
  el.hidden = true;
  return el;
}

// --- input fields --------------------------------------------------------------------------

function buildInput(node, ctx) {
  const el = document.createElement('div');
  const input = document.createElement(node.kind === 'memo' ? 'ion-textarea' : 'ion-input');
  input.className = 'wu-input';
  el.appendChild(input);
  node.input = input;
  node.focus = (select, wanted) => focusInput(input, select || node.kind === 'number', wanted);
  input.addEventListener('ionInput', (e) => {
    node.value = e.detail.value ?? '';
    node.typed = node.value;
    ctx.sendEvent(node.id, 'change', { value: node.value });
  });
  input.addEventListener('keyup', (e) => {
    if (!node.props.keyup) return;
    ctx.sendEvent(node.id, 'keyup', {
      key: e.keyCode, value: node.value ?? String(input.value ?? ''),
      shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey,
    });
  });
  input.addEventListener('ionFocus', () => {
    node.editing = true;
    node.typed = String(input.value ?? '');
    ctx.sendEvent(node.id, 'focus');
  });
  input.addEventListener('ionBlur', () => {
    node.editing = false;
    if (node.kind === 'number') input.value = shownText(node);
    ctx.sendEvent(node.id, 'blur');
  });
  if (node.kind === 'date') buildDateInput(node, ctx, el);
  if (node.kind === 'edit') onWidthChange(el, () => fitText(node));
  return el;
}

// Calls f when the element's width changes (also when it is first shown).
function onWidthChange(el, f) {
  let width = 0;
  new ResizeObserver(() => {
    if (el.clientWidth === width) return;
    width = el.clientWidth;
    f();
  }).observe(el);
}

// A read-only field shows its whole text: when the text is wider than the
// room beside its label, the label moves above it; a text wider still is
// drawn smaller.
async function fitText(node) {
  const input = node.input;
  const wanted = labelPlacement(node.props);
  await customElements.whenDefined('ion-input').catch(() => {});
  await input.componentOnReady?.();
  const inner = await input.getInputElement?.();
  if (!inner) return;
  const overflows = () => inner.scrollWidth > inner.clientWidth + 1;
  inner.style.fontSize = '';
  setAttr(input, 'label-placement', wanted);
  if (!node.props.readOnly || !inner.clientWidth) return;
  await frame();
  if (!overflows()) return;
  if (wanted === 'start') {
    input.setAttribute('label-placement', 'stacked');
    await frame();
    if (!overflows()) return;
  }
  const size = parseFloat(getComputedStyle(inner).fontSize);
  inner.style.fontSize = `${Math.max(10, Math.floor((size * inner.clientWidth) / inner.scrollWidth))}px`;
}

function frame() {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
}

function labelPlacement(p) {
  if (!p.label) return undefined;
  return p.labelAlign === 'top' ? 'stacked' : 'start';
}

// Focus from the server: a number field's content is selected, so that what
// the user types replaces it. Ionic draws its inner input late on a new
// form, so the focus waits for it, and is given only if it is still wanted.
async function focusInput(input, select, wanted = () => true) {
  await customElements.whenDefined(input.localName).catch(() => {});
  await input.componentOnReady?.();
  const inner = await input.getInputElement?.();
  if (!inner || !wanted()) return;
  inner.focus();
  if (select) inner.select();
}

// A date picker shows its date in its display format; a native date input,
// transparent above it, takes the taps and opens the device's own picker.
function buildDateInput(node, ctx, el) {
  const picker = document.createElement('input');
  picker.type = 'date';
  picker.className = 'wu-date-picker';
  picker.tabIndex = -1;
  el.appendChild(picker);
  node.picker = picker;
  node.input.setAttribute('readonly', '');
  node.focus = () => picker.focus();
  picker.addEventListener('click', () => {
    try {
      picker.showPicker?.();
    } catch {
      // not allowed without a user gesture; the tap itself opens it on phones
    }
  });
  picker.addEventListener('change', () => {
    node.value = picker.value;
    node.input.value = shownText(node);
    ctx.sendEvent(node.id, 'change', { value: node.value });
  });
  picker.addEventListener('focus', () => ctx.sendEvent(node.id, 'focus'));
  picker.addEventListener('blur', () => ctx.sendEvent(node.id, 'blur'));
}

// The text on screen: numbers with the field's decimals, or as the server
// formatted them, while what is being typed stays as typed as long as the
// server's value is the number it stands for ("300." is 300.00; a value the
// server puts back, such as a refused input's, replaces it); dates in their
// display format.
function shownText(node) {
  const p = node.props;
  if (node.kind === 'number' && node.editing && sameNumber(node.value, node.typed)) return node.typed;
  if (node.kind === 'number') return p.formatted ? node.value : numberText(node.value, p.decimals);
  if (node.kind === 'date') return dateText(node.value, p.format);
  return node.value;
}

function applyInput(node, p) {
  const input = node.input;
  const type = node.kind === 'date' || node.kind === 'number' ? 'text' : p.password ? 'password' : p.inputType || 'text';
  if (node.kind !== 'memo') input.setAttribute('type', type);
  if (node.kind === 'number') input.setAttribute('inputmode', p.inputMode || 'decimal');
  setAttr(input, 'label', p.label || undefined);
  if (node.kind !== 'edit' || input.getAttribute('label-placement') !== 'stacked' || !p.readOnly)
    setAttr(input, 'label-placement', labelPlacement(p));
  setAttr(input, 'placeholder', p.emptyText || undefined);
  setAttr(input, 'maxlength', p.maxLength > 0 ? String(p.maxLength) : undefined);
  const readOnly = !!p.readOnly || node.kind === 'date';
  input.readonly = readOnly;
  input.disabled = p.enabled === false;
  if (readOnly) input.setAttribute('readonly', '');
  else input.removeAttribute('readonly');
  input.classList.toggle('wu-input-readonly', !!p.readOnly);
  if (p.labelWidth > 0) input.style.setProperty('--wu-label-width', `${p.labelWidth}px`);
  node.value = p.text ?? '';
  input.value = shownText(node);
  if (node.kind === 'edit') fitText(node);
  if (node.picker) {
    node.picker.value = node.value;
    node.picker.disabled = !!p.readOnly || p.enabled === false;
  }
}

function setAttr(el, name, value) {
  if (value === undefined || value === null) el.removeAttribute(name);
  else el.setAttribute(name, value);
}

function buildMemo(node, ctx) {
  return buildInput(node, ctx);
}

function buildSelect(node, ctx) {
  const el = document.createElement('label');
  const label = document.createElement('span');
  label.className = 'wu-label';
  const select = document.createElement('select');
  select.className = 'wu-select-input';
  el.append(label, select);
  Object.assign(node, { labelEl: label, select });
  select.addEventListener('change', () => {
    const index = select.value === '' ? -1 : Number(select.value);
    node.props.index = index;
    ctx.sendEvent(node.id, 'change', { index });
  });
  select.addEventListener('focus', () => ctx.sendEvent(node.id, 'focus'));
  select.addEventListener('blur', () => ctx.sendEvent(node.id, 'blur'));
  node.focus = () => select.focus();
  return el;
}

function applySelect(node, p) {
  node.labelEl.textContent = p.label || '';
  node.labelEl.hidden = !p.label;
  node.el.classList.toggle('wu-label-top', p.labelAlign === 'top');
  const select = node.select;
  select.replaceChildren();
  if (p.index < 0 || p.clearButton) {
    const none = document.createElement('option');
    none.value = '';
    none.textContent = '';
    select.appendChild(none);
  }
  (p.items || []).forEach((text, i) => {
    const o = document.createElement('option');
    o.value = String(i);
    o.textContent = text;
    select.appendChild(o);
  });
  select.value = p.index >= 0 ? String(p.index) : '';
  select.disabled = p.enabled === false || !!p.readOnly;
}

// --- list grid ----------------------------------------------------------------------------

function buildGrid(node, ctx) {
  node.ownTaps = true;
  const el = document.createElement('div');
  const head = document.createElement('div');
  head.className = 'wu-grid-head';
  const rows = document.createElement('div');
  rows.className = 'wu-grid-rows';
  el.append(head, rows);
  Object.assign(node, { head, rowsEl: rows, collapsed: new Set(), rowData: [], groupData: [], rowEls: [] });
  // Shown late (a carousel page, a tab) or resized: the words may fit differently.
  onWidthChange(el, () => layoutColumns(node));
  node.collapseAll = () => {
    for (const g of node.groupData) node.collapsed.add(g);
    renderRows(node, ctx);
  };
  return el;
}

// What decides how rows are drawn; a change of it draws them all again.
const gridLayout = ['columns', 'grouped', 'itemHeight', 'disclosure'];

function sameValue(a, b) {
  return a === b || JSON.stringify(a) === JSON.stringify(b);
}

function applyGrid(node, p, ctx, delta = p, previous = {}) {
  const changed = (key) => key in delta && (delta === p || !sameValue(delta[key], previous[key]));
  if (changed('titles') || changed('columns')) {
    node.head.hidden = !p.titles;
    node.head.replaceChildren(...(p.columns || []).filter((c) => c.visible).map((c) => {
      const cell = document.createElement('div');
      cell.className = 'wu-cell';
      cell.textContent = c.title || '';
      sizeCell(cell, c);
      return cell;
    }));
  }
  node.el.classList.toggle('wu-striped', !!p.striped);
  if (delta.rows) {
    node.rowData = p.rows;
    node.groupData = p.groups || [];
    renderRows(node, ctx);
  } else if (gridLayout.some(changed)) {
    renderRows(node, ctx);
  } else if (delta.patch) {
    patchRows(node, delta.patch, ctx);
  } else if (changed('current')) {
    markCurrent(node);
  }
  if (delta.rows || delta.patch || changed('titles') || gridLayout.some(changed)) layoutColumns(node);
}

// A column keeps its width while the grid has room and gives way when the
// grid is narrower than its columns (a scroll bar, a rounding on the server).
function sizeCell(cell, c) {
  cell.style.textAlign = c.align || 'left';
}

// Head and rows are subgrids of the grid's column tracks, so titles and
// cells line up and a column is never narrower than its longest word. The
// widths the server gives hold while the words fit; when they do not, the
// columns share the grid's width in proportion to those widths; only when
// the longest words of all columns together are wider than the grid do words
// break.
function layoutColumns(node) {
  const el = node.el;
  const cols = (node.props.columns || []).filter((c) => c.visible);
  if (!cols.length) {
    el.style.gridTemplateColumns = '';
    return;
  }
  const given = cols.map((c) => (c.width > 0 ? c.width : 0)).filter((w) => w > 0);
  const mean = given.length ? given.reduce((a, b) => a + b, 0) / given.length : 1;
  const tracks = (mode) => cols.map((c) => {
    if (mode === 'given') return c.width > 0 ? `minmax(min-content, ${c.width}px)` : 'minmax(min-content, 1fr)';
    const share = `${c.width > 0 ? c.width : mean}fr`;
    return mode === 'shared' ? `minmax(min-content, ${share})` : `minmax(0, ${share})`;
  }).join(' ');
  const disclosure = node.props.disclosure ? ' auto' : '';
  // Given widths that leave room spare it in a last, empty track, so that
  // rows still span the grid; the disclosure stays at the right edge.
  const spare = cols.every((c) => c.width > 0) ? ' minmax(0, 1fr)' : '';
  const width = el.clientWidth;
  for (const mode of ['given', 'shared', 'tight']) {
    el.dataset.columns = mode;
    el.style.gridTemplateColumns = tracks(mode) + (mode === 'given' ? spare : '') + disclosure;
    if (!width || mode === 'tight' || !tooWide(el, width)) break;
  }
}

function tooWide(el, width) {
  const sum = getComputedStyle(el).gridTemplateColumns.split(/\s+/).reduce((a, t) => a + (parseFloat(t) || 0), 0);
  return sum > width + 0.5;
}

function renderRows(node, ctx) {
  const p = node.props;
  const frag = document.createDocumentFragment();
  let group = null;
  node.rowEls = [];
  node.rowData.forEach((cells, r) => {
    if (p.grouped) {
      const g = node.groupData[r] ?? '';
      if (g !== group) {
        group = g;
        const header = document.createElement('div');
        header.className = 'wu-group';
        header.textContent = g;
        header.addEventListener('click', () => {
          if (node.collapsed.has(g)) node.collapsed.delete(g);
          else node.collapsed.add(g);
          renderRows(node, ctx);
        });
        frag.appendChild(header);
      }
      if (node.collapsed.has(g)) return;
    }
    node.rowEls[r] = buildRow(node, r, ctx);
    frag.appendChild(node.rowEls[r]);
  });
  node.rowsEl.replaceChildren(frag);
}

// One row; its taps name the rows' version current when the tap happens.
function buildRow(node, r, ctx) {
  const p = node.props;
  const cells = node.rowData[r] || [];
  const row = document.createElement('div');
  row.className = 'wu-row' + (r === p.current ? ' wu-current' : '');
  row.dataset.row = r;
  if (p.itemHeight > 0) row.style.minHeight = `${p.itemHeight}px`;
  (p.columns || []).forEach((c, i) => {
    if (!c.visible) return;
    const cell = document.createElement('div');
    cell.className = 'wu-cell';
    if (c.html) cell.innerHTML = cells[i] ?? '';
    else cell.textContent = cells[i] ?? '';
    sizeCell(cell, c);
    row.appendChild(cell);
  });
  if (p.disclosure) {
    const d = document.createElement('button');
    d.className = 'wu-disclose';
    d.textContent = '›';
    d.addEventListener('click', (e) => {
      e.stopPropagation();
      ctx.sendEvent(node.id, 'disclose', { row: r, version: node.props.version });
    });
    row.appendChild(d);
  }
  attachTap(row, () => ctx.sendEvent(node.id, 'rowclick', { row: r, version: node.props.version }),
    () => ctx.sendEvent(node.id, 'rowhold', { row: r, version: node.props.version }),
    () => ({ click: true, hold: node.props.hold, enabled: node.props.enabled }));
  return row;
}

// Rows that changed are drawn again in place, new rows added at the end and
// rows beyond the count removed; a change of the groups draws them all.
function patchRows(node, patch, ctx) {
  const grouped = !!node.props.grouped;
  const before = node.rowData.length;
  let regroup = grouped && patch.count !== before;
  node.rowData = node.rowData.slice(0, patch.count);
  node.groupData = node.groupData.slice(0, patch.count);
  for (const [r, cells, g] of patch.rows) {
    node.rowData[r] = cells;
    if (grouped && (node.groupData[r] ?? '') !== (g ?? '')) regroup = true;
    node.groupData[r] = g ?? '';
  }
  if (regroup) return renderRows(node, ctx);
  for (let r = patch.count; r < node.rowEls.length; r++) node.rowEls[r]?.remove();
  node.rowEls.length = Math.min(node.rowEls.length, patch.count);
  for (const [r] of patch.rows) {
    const old = node.rowEls[r];
    if (!old && r < before) continue;  // in a collapsed group
    const row = buildRow(node, r, ctx);
    if (old) old.replaceWith(row);
    else node.rowsEl.appendChild(row);
    node.rowEls[r] = row;
  }
  markCurrent(node);
}

function markCurrent(node) {
  node.rowEls.forEach((row, r) => row?.classList.toggle('wu-current', r === node.props.current));
}

// --- nested list ------------------------------------------------------------------------------

function buildNestedList(node, ctx) {
  node.ownTaps = true;
  const el = document.createElement('div');
  const head = document.createElement('div');
  head.className = 'wu-nested-head';
  const back = document.createElement('button');
  back.className = 'wu-nested-back';
  back.textContent = '‹';
  const title = document.createElement('span');
  head.append(back, title);
  const list = document.createElement('div');
  list.className = 'wu-nested-list';
  el.append(head, list);
  Object.assign(node, { path: [], list, back, titleEl: title });
  back.addEventListener('click', () => {
    node.path.pop();
    renderNested(node, ctx);
  });
  return el;
}

function applyNestedList(node, p, ctx) {
  renderNested(node, ctx);
}

function renderNested(node, ctx) {
  let level = node.props.nodes || [];
  const trail = [];
  for (const id of node.path) {
    const next = level.find((n) => n.id === id);
    if (!next) break;
    trail.push(next);
    level = next.children;
  }
  node.path = trail.map((n) => n.id);
  node.back.hidden = trail.length === 0;
  node.titleEl.textContent = trail.length ? trail[trail.length - 1].text : node.props.title || '';
  node.list.replaceChildren(...level.map((n) => {
    const item = document.createElement('div');
    item.className = 'wu-nested-item' + (n.leaf ? '' : ' wu-nested-branch');
    item.textContent = n.text;
    item.addEventListener('click', () => {
      if (!n.leaf) {
        node.path.push(n.id);
        renderNested(node, ctx);
      }
      ctx.sendEvent(node.id, 'item', { node: n.id });
    });
    return item;
  }));
}

// --- bottom menu ---------------------------------------------------------------------------------

function buildBottomMenu(node, ctx) {
  const el = document.createElement('div');
  const shade = document.createElement('div');
  shade.className = 'wu-shade';
  shade.addEventListener('click', () => ctx.sendEvent(node.id, 'dismiss'));
  const items = document.createElement('div');
  items.className = 'wu-menu-items';
  el.append(shade, items);
  Object.assign(node, { shade, items, ctx });
  node.ownTaps = true;
  return el;
}

function applyBottomMenu(node, p, ctx) {
  node.shade.hidden = !p.cover;
  node.items.replaceChildren(...(p.items || []).map((it, i) => {
    const b = document.createElement('button');
    b.className = 'wu-menu-item';
    b.hidden = !it.visible;
    if (it.image) {
      const img = document.createElement('img');
      img.src = it.image;
      b.appendChild(img);
    } else if (it.icon) {
      b.appendChild(iconElement(it.icon));
    }
    const text = document.createElement('span');
    text.textContent = it.caption;
    b.appendChild(text);
    b.addEventListener('click', () => ctx.sendEvent(node.id, 'item', { index: i }));
    return b;
  }));
}
