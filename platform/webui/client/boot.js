// The start of the page's connection: which session and tab the page asks
// for, and the WebSocket that asks. The start page runs this inline, ahead
// of the runtime module, so that the server starts the session and builds
// the first form while the browser still loads and compiles the runtime;
// what arrives meanwhile waits here until the runtime takes the socket over.
// The runtime imports this file as well (it runs once per page), so a page
// without the inline copy works the same, only later.
(() => {
  if (window.webuiBoot) return;

  // The session and the tab's id stay in sessionStorage only while the page
  // is hidden or unloading: a reload (or a phone that drops the hidden page)
  // finds them, while a copy of a visible tab gets none and so a session of
  // its own instead of taking this one.
  const savedKey = 'webui.session';

  function takeSaved() {
    let saved = null;
    try {
      saved = JSON.parse(sessionStorage.getItem(savedKey) || 'null');
      sessionStorage.removeItem(savedKey);
    } catch {
      saved = null;
    }
    const id = (v) => (typeof v === 'string' && /^[0-9a-f]{32}$/.test(v) ? v : '');
    return { session: id(saved?.session), tab: id(saved?.tab) };
  }

  function save(session, tab) {
    try {
      if (session) sessionStorage.setItem(savedKey, JSON.stringify({ session, tab }));
      else sessionStorage.removeItem(savedKey);
    } catch {
      // no storage (private mode): a reload starts a new session
    }
  }

  function randomId() {
    const bytes = crypto.getRandomValues(new Uint8Array(16));
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // A page that starts asks for its tab's session (a new one when that is
  // gone); a page that lost its connection names the server run it had
  // (`instance`) and asks for its session back.
  function socketUrl(session, tab, instance) {
    const proto = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const query = new URLSearchParams({ session, tab });
    if (instance) {
      query.set('resume', '1');
      query.set('instance', instance);
    }
    return `${proto}//${location.host}/ws?${query}`;
  }

  const saved = takeSaved();
  const boot = { session: saved.session, tab: saved.tab || randomId(), takeSaved, save, socketUrl };

  let early = null;
  if (typeof WebSocket === 'function') {
    const socket = new WebSocket(socketUrl(boot.session, boot.tab, ''));
    const taken = { socket, opened: false, received: [], closed: false };
    socket.onopen = () => (taken.opened = true);
    socket.onmessage = (e) => taken.received.push(e.data);
    socket.onclose = () => (taken.closed = true);
    early = taken;
  }
  // The socket opened at the start and the messages it has brought so far,
  // once; its handlers are the taker's from then on.
  boot.takeSocket = () => {
    const taken = early;
    early = null;
    return taken;
  };
  window.webuiBoot = boot;
})();
