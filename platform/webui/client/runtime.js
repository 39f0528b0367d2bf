// Browser runtime of the server-driven UI. It joins a session over the
// WebSocket, builds the page from the server's batches with Ionic
// components, sends taps, key-ups, changes, screen sizes and focus, and
// reconnects after a lost connection (the server then resends the whole
// screen). A reload of the tab rejoins the tab's live session. It holds no
// business logic.
import './boot.js';
import './ionic.js';
import { buildControl, applyProps, layoutChildren, bodyOf } from './controls.js';
import { showBox, closeBox, closeAllBoxes, anyBoxOpen } from './boxes.js';
import { applyViewport } from './viewport.js';

const boot = window.webuiBoot;
const start = window.WEBUI || {};
const texts = start.messages || {};
const recovery = start.recovery || {};

const state = {
  nodes: new Map(),      // id -> node {id, kind, props, children[], parent, el}
  stack: [],             // form ids, bottom to top
  socket: null,
  session: '',           // the joined session's id
  instance: '',          // the server run that gave it
  tab: '',               // this tab's own id: only it may rejoin the session
  connected: false,
  ended: false,
  everConnected: false,
  retryTimer: null,
  pending: 0,            // events sent and not yet answered by a batch
  tapPending: false,     // a tap sent and not yet answered: further taps are masked
  waitTimer: null,
  display: { theme: 'neptune', phoneMode: 'big', tabletMode: 'big', loading: texts.loading || '' },
};

const root = document.createElement('ion-app');
root.className = 'wu-root';
const overlay = document.createElement('div');
overlay.className = 'wu-overlay';
overlay.hidden = true;
// Stands while the server has not answered the last tap; taps pass through
// it to their controls, which send them once the answer has come.
const tapMask = document.createElement('div');
tapMask.className = 'wu-tapmask';
tapMask.hidden = true;

// A finger's double tap must not reach what its first tap uncovered. The
// guard judges by the element under the finger: a tap whose touch began
// before the screen changed does not act, and neither does the second touch
// of a double tap (a touch near the last one, soon after it) when what lies
// under it is no longer the element the first touch went down on because the
// screen changed in between. A second tap on a control that stayed where it
// was (a menu row tapped twice) acts as any tap; so does a mouse click or a
// key.
const doubleTapMs = 400;
const doubleTapPx = 40;
const finger = { down: null, previous: null, shiftedAt: -Infinity, shifts: 0 };

function noteShift() {
  finger.shiftedAt = performance.now();
  finger.shifts++;
}

function guardFingerTaps() {
  window.addEventListener('pointerdown', (e) => {
    document.querySelectorAll('.wu-untaken').forEach((ring) => ring.remove());
    finger.previous = finger.down;
    finger.down = {
      el: e.composedPath()[0] || e.target, at: performance.now(), x: e.clientX, y: e.clientY,
      touch: e.pointerType === 'touch' || e.pointerType === 'pen', clicked: false,
    };
  }, true);
  window.addEventListener('click', (e) => {
    const down = finger.down;
    if (!down || down.clicked || !down.touch) return;  // a key's or a program's click
    down.clicked = true;
    if (!uncoveredTouch(down, finger.previous)) return;
    e.stopImmediatePropagation();
    e.preventDefault();
  }, true);
}

function uncoveredTouch(down, previous) {
  if (down.at < finger.shiftedAt) return true;
  if (!previous || previous.at > finger.shiftedAt || down.at - previous.at > doubleTapMs) return false;
  const near = Math.hypot(down.x - previous.x, down.y - previous.y) <= doubleTapPx;
  return near && down.el !== previous.el;
}

function init() {
  document.getElementById('wu-loading')?.remove();
  guardFingerTaps();
  document.body.appendChild(root);
  document.body.appendChild(tapMask);
  document.body.appendChild(overlay);
  applyDisplay(state.display);
  state.session = boot.session;
  state.tab = boot.tab;
  window.addEventListener('pagehide', saveSession);
  document.addEventListener('visibilitychange', () => (document.hidden ? saveSession() : boot.takeSaved()));
  connect();
  window.addEventListener('resize', debounce(sendSize, 150));
  window.addEventListener('keydown', switchedOffKey, true);
}

// Keys the session switches off for the page: Backspace outside a field
// (the browser's page back), Tab and Esc.
function switchedOffKey(e) {
  const off = state.display.disabledKeys || [];
  const key = e.key === 'Backspace' ? 'backspace' : e.key === 'Tab' ? 'tab' : e.key === 'Escape' ? 'esc' : '';
  if (!key || !off.includes(key)) return;
  if (key === 'backspace' && typing(e.composedPath()[0] || e.target)) return;
  e.preventDefault();
  if (key !== 'backspace') e.stopPropagation();
}

function typing(el) {
  if (!el || !el.tagName) return false;
  if (el.isContentEditable) return true;
  const tag = el.tagName.toLowerCase();
  if (tag === 'textarea') return !el.readOnly && !el.disabled;
  if (tag !== 'input') return false;
  const type = (el.type || 'text').toLowerCase();
  return !el.readOnly && !el.disabled && !['button', 'checkbox', 'radio', 'submit', 'reset', 'file', 'image'].includes(type);
}

// --- connection ---------------------------------------------------------------

function saveSession() {
  boot.save(state.ended ? '' : state.session, state.tab);
}

// The first connection is the socket the page opened at its start, with
// what it has brought meanwhile; a lost connection is asked for again here.
function connect() {
  if (state.ended) return;
  const early = boot.takeSocket();
  const ws = early ? early.socket : new WebSocket(boot.socketUrl(state.session, state.tab, state.instance));
  state.socket = ws;
  ws.onopen = () => {
    state.connected = true;
    state.everConnected = true;
    hideOverlay();
    sendSize();
  };
  ws.onmessage = (e) => receive(e.data);
  ws.onclose = () => {
    if (state.socket !== ws) return;
    state.connected = false;
    state.socket = null;
    answered();
    if (state.ended) return;
    showOverlay(recovery.error || '', recovery.retry || '');
    clearTimeout(state.retryTimer);
    state.retryTimer = setTimeout(connect, 1000);
  };
  if (!early) return;
  // Its events so far, in their order: the opening (not of one already
  // lost), the messages, the end.
  if (early.opened && !early.closed) ws.onopen();
  for (const text of early.received) receive(text);
  if (early.closed) ws.onclose();
}

export function send(message) {
  if (!state.connected || !state.socket) return false;
  state.socket.send(JSON.stringify(message));
  return true;
}

// Events that act: a second one waits for the answer to the first.
const taps = new Set(['click', 'hold', 'rowclick', 'rowhold', 'disclose', 'item', 'titlebutton', 'close', 'dismiss']);

// Events that wait for the answer to a tap, in their order. A waiting tap is
// sent once the answer has come, unless that answer changed what lay under
// the finger (another form, a menu or a box on top): then it was meant for a
// screen that is gone, and the screen shows that it was not taken.
const waiting = [];

// An event of a control; the loading message shows when the answer is slow.
export function sendEvent(id, ev, data = {}) {
  if (!state.nodes.has(id)) return;  // a control that left the page (a blur after its form closed)
  if (!reachable(id)) return;
  const tap = taps.has(ev);
  if ((tap && state.tapPending) || waiting.length) {
    const at = finger.down && !finger.down.queued ? finger.down : null;
    if (at) at.queued = true;
    waiting.push({ id, ev, data, tap, shifts: finger.shifts, at, row: rowShown(id, data) });
    return;
  }
  dispatch(id, ev, data);
}

function dispatch(id, ev, data) {
  const tap = taps.has(ev);
  if (!send({ t: 'ev', id, ev, ...data })) return false;
  if (tap) {
    state.tapPending = true;
    tapMask.hidden = false;
  }
  if (ev === 'change' || ev === 'focus' || ev === 'blur') return;
  state.pending++;
  showMaskFor(id);
  clearTimeout(state.waitTimer);
  state.waitTimer = setTimeout(() => {
    if (state.pending > 0) document.body.classList.add('wu-busy');
  }, 400);
  return true;
}

// Sends what waited, up to the next tap, which then waits for its answer.
function sendWaiting() {
  while (waiting.length && !state.tapPending) {
    const next = waiting.shift();
    const stands = state.nodes.has(next.id) && reachable(next.id) && (!next.tap || next.shifts === finger.shifts);
    if (!stands || !dispatch(next.id, next.ev, sameRow(next))) {
      if (next.tap) showUntaken(next.at);
    }
  }
}

// What a grid row stands for: the text of its first column (the other
// columns may change with the tap's own answer, as a count of portions).
function rowShown(id, data) {
  if (data.version === undefined) return undefined;
  const first = state.nodes.get(id)?.rowData?.[data.row]?.[0];
  if (first === undefined) return null;
  return new DOMParser().parseFromString(String(first), 'text/html').body.textContent;
}

// A waiting tap on a grid row names the rows it was meant for. Rows drawn
// again meanwhile take it when its row still stands for what it stood for:
// the tap then names the rows now shown; otherwise it stays meant for rows
// that are gone and the server refuses it.
function sameRow(next) {
  const { data } = next;
  const version = state.nodes.get(next.id)?.props.version;
  if (data.version === undefined || version === data.version || rowShown(next.id, data) !== next.row) return data;
  return { ...data, version };
}

// A ring where the finger was, until the next touch: this tap did nothing.
function showUntaken(at) {
  const ring = document.createElement('div');
  ring.className = 'wu-untaken';
  const x = at ? at.x : window.innerWidth / 2;
  const y = at ? at.y : window.innerHeight / 2;
  ring.style.left = `${Math.round(x)}px`;
  ring.style.top = `${Math.round(y)}px`;
  document.body.appendChild(ring);
}

export function sendAnswer(box, result, value) {
  send({ t: 'msg', id: box, result, value: value ?? '' });
}

// Whether the control may take events now: no message box is open and no
// modal form lies above its form (the server applies the same rule).
function reachable(id) {
  if (anyBoxOpen()) return false;
  let node = state.nodes.get(id);
  while (node?.parent) node = state.nodes.get(node.parent);
  const at = node ? state.stack.indexOf(node.id) : -1;
  if (at < 0) return false;
  return !state.stack.slice(at + 1).some((f) => state.nodes.get(f)?.modal);
}

function answered() {
  state.tapPending = false;
  tapMask.hidden = true;
  sendWaiting();
}

function sendSize() {
  send({ t: 'resize', w: Math.max(1, window.innerWidth), h: Math.max(1, window.innerHeight) });
  // A phone stays a phone when it is held sideways.
  const phone = Math.min(window.innerWidth, window.innerHeight) < 600;
  document.body.classList.toggle('wu-tablet', !phone);
  document.body.classList.toggle('wu-phone', phone);
  applySizeMode();
}

function receive(text) {
  let msg;
  try {
    msg = JSON.parse(text);
  } catch {
    return;
  }
  if (msg.t === 'session') {
    state.session = msg.id;
    state.instance = msg.instance;
  } else if (msg.t === 'batch') {
    for (const op of msg.ops) runOp(op);
    state.pending = 0;
    document.body.classList.remove('wu-busy');
    hideMasks();
    updateStackVisibility();
    answered();
  } else if (msg.t === 'ended' || msg.t === 'invalid') {
    end(msg.text);
  } else if (msg.t === 'refused') {
    state.pending = Math.max(0, state.pending - 1);
    if (state.pending === 0) {
      document.body.classList.remove('wu-busy');
      hideMasks();
    }
    console.warn('refused:', msg.reason);
    if (msg.reason === 'stale row') showUntaken(finger.down);
    answered();
  }
}

function end(text) {
  state.ended = true;
  state.session = '';
  closeAllBoxes();
  const button = document.createElement('ion-button');
  button.textContent = 'OK';
  button.addEventListener('click', () => location.reload());
  showOverlay(text || texts.terminate || '', '', button);
}

// --- operations of a batch ------------------------------------------------------

function runOp(op) {
  switch (op.op) {
    case 'reset': return reset();
    case 'display': return applyDisplay(op.display || {});
    case 'create': return create(op);
    case 'update': return update(op.id, op.props);
    case 'remove': return remove(op.id);
    case 'stack': return setStack(op.forms);
    case 'msg': return openBox(op);
    case 'msgclose': return shutBox(op.id);
    case 'focus': return focusControl(op.id, false);
    case 'select': return focusControl(op.id, true);
    case 'cookie': document.cookie = op.cookie; return;
    case 'restart': state.ended = true; state.session = ''; location.reload(); return;
    case 'collapse': return state.nodes.get(op.id)?.collapseAll?.();
    default: console.warn('unknown operation', op.op);
  }
}

function openBox(op) {
  if (anyBoxOpen(op.id)) return;
  noteShift();
  showBox(op, (result, value) => {
    noteShift();
    sendAnswer(op.id, result, value);
  });
}

function shutBox(id) {
  if (anyBoxOpen(id)) noteShift();
  closeBox(id);
}

function reset() {
  noteShift();
  closeAllBoxes();
  for (const node of state.nodes.values()) if (!node.parent) node.el.remove();
  state.nodes.clear();
  state.stack = [];
}

function create(op) {
  const node = buildTree(op.node, op.parent);
  if (op.parent) {
    const parent = state.nodes.get(op.parent);
    if (!parent) return;
    const old = parent.children.indexOf(node.id);
    if (old >= 0) parent.children.splice(old, 1);
    parent.children.splice(Math.min(op.index, parent.children.length), 0, node.id);
    layoutChildren(parent, state.nodes);
  } else {
    root.appendChild(node.el);
  }
}

function buildTree(data, parentId) {
  const existing = state.nodes.get(data.id);
  if (existing) removeTree(existing);
  const node = { id: data.id, kind: data.kind, props: data.props, children: [], parent: parentId };
  node.el = buildControl(node, context);
  state.nodes.set(node.id, node);
  for (const child of data.children || []) {
    buildTree(child, node.id);
    node.children.push(child.id);
  }
  applyProps(node, node.props, context);
  layoutChildren(node, state.nodes);
  return node;
}

// An update carries only the properties that changed (a grid's rows as a
// patch of the rows that differ); they are merged into what the node has.
function update(id, delta) {
  const node = state.nodes.get(id);
  if (!node) return;
  const previous = node.props;
  const props = { ...previous, ...delta };
  delete props.patch;
  const relayout = node.parent && (props.align !== previous.align || props.visible !== previous.visible);
  if (node.kind === 'bottommenu' && props.visible !== previous.visible) noteShift();
  node.props = props;
  applyProps(node, props, context, delta, previous);
  if (relayout) layoutChildren(state.nodes.get(node.parent), state.nodes);
}

function removeTree(node) {
  for (const c of node.children) {
    const child = state.nodes.get(c);
    if (child) removeTree(child);
  }
  state.nodes.delete(node.id);
  node.el.remove();
}

function remove(id) {
  const node = state.nodes.get(id);
  if (!node) return;
  const parent = node.parent && state.nodes.get(node.parent);
  removeTree(node);
  if (parent) {
    parent.children = parent.children.filter((c) => c !== id);
    layoutChildren(parent, state.nodes);
  }
}

// The forms on the screen; a form that left the stack leaves the page.
function setStack(forms) {
  const ids = forms.map((f) => f.id);
  if (ids.at(-1) !== state.stack.at(-1) || state.stack.some((id) => !ids.includes(id))) noteShift();
  for (const id of state.stack) {
    if (!ids.includes(id)) {
      const node = state.nodes.get(id);
      if (node) removeTree(node);
    }
  }
  state.stack = ids;
  forms.forEach((f, i) => {
    const node = state.nodes.get(f.id);
    if (!node) return;
    node.modal = f.modal;
    node.el.classList.toggle('wu-modal', !!f.modal);
    node.el.style.zIndex = String(10 + i * 2);
    root.appendChild(node.el);
  });
}

// Pages under the top page are hidden; modal dialogs leave what is under
// them visible.
function updateStackVisibility() {
  let covered = false;
  for (let i = state.stack.length - 1; i >= 0; i--) {
    const node = state.nodes.get(state.stack[i]);
    if (!node) continue;
    node.el.classList.toggle('wu-covered', covered);
    node.el.classList.toggle('wu-top', i === state.stack.length - 1);
    if (!node.modal) covered = true;
  }
}

// The focus the server asks for lands a moment later, once the field is
// drawn; a field the user has put the focus in meanwhile keeps it, so that
// what they type does not end up half in another field.
function focusControl(id, select) {
  const node = state.nodes.get(id);
  if (!node) return;
  const asked = focusedElement();
  const wanted = () => {
    const now = focusedElement();
    return now === asked || !typing(now);
  };
  setTimeout(() => wanted() && node.focus?.(select, wanted), 50);
}

function focusedElement() {
  let el = document.activeElement;
  while (el?.shadowRoot?.activeElement) el = el.shadowRoot.activeElement;
  return el;
}

// --- display: theme, size modes, loading message -------------------------------

const modes = { ios: 'ios', material: 'md', neptune: 'md', triton: 'md' };

function applyDisplay(display) {
  state.display = { ...state.display, ...display };
  const theme = modes[state.display.theme] ? state.display.theme : 'neptune';
  const mode = modes[theme];
  if (root.getAttribute('mode') !== mode) {
    root.setAttribute('mode', mode);
    document.documentElement.setAttribute('mode', mode);
  }
  for (const t of Object.keys(modes)) document.body.classList.toggle(`wu-theme-${t}`, t === theme);
  document.body.dataset.loading = state.display.loading || texts.loading || '';
  applyViewport(state.display.viewport);
  applySizeMode();
}

function applySizeMode() {
  const tablet = window.innerWidth >= 768;
  const mode = tablet ? state.display.tabletMode : state.display.phoneMode;
  document.body.classList.toggle('wu-size-big', mode === 'big');
  document.body.classList.toggle('wu-size-normal', mode !== 'big');
}

// --- overlays and masks -------------------------------------------------------------

function showOverlay(title, text, extra) {
  overlay.replaceChildren();
  const box = document.createElement('div');
  box.className = 'wu-overlay-box';
  const t = document.createElement('div');
  t.className = 'wu-overlay-title';
  t.textContent = title;
  box.appendChild(t);
  if (text) {
    const s = document.createElement('div');
    s.className = 'wu-overlay-text';
    s.textContent = text;
    box.appendChild(s);
  }
  if (extra) box.appendChild(extra);
  overlay.appendChild(box);
  overlay.hidden = false;
}

function hideOverlay() {
  overlay.hidden = true;
  overlay.replaceChildren();
}

// A screen mask attached to the control covers its target until the answer.
function showMaskFor(id) {
  for (const node of state.nodes.values()) {
    const p = node.props;
    if (node.kind !== 'mask' || !p.maskEnabled || p.attached !== id) continue;
    const target = state.nodes.get(p.target || p.attached);
    if (!target) continue;
    const mask = document.createElement('div');
    mask.className = 'wu-mask';
    mask.textContent = p.message || '';
    target.el.appendChild(mask);
  }
}

function hideMasks() {
  document.querySelectorAll('.wu-mask').forEach((m) => m.remove());
}

function debounce(f, ms) {
  let timer = null;
  return (...args) => {
    clearTimeout(timer);
    timer = setTimeout(() => f(...args), ms);
  };
}

// What the control builders need from the runtime.
const context = { sendEvent, sendAnswer, nodes: state.nodes };

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
else init();
