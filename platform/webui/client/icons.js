// Icons by name: every icon class the screens use stands for one of the
// SVG pictures shipped beside the runtime (icons/, from ionicons). Drawn as
// a mask over the text colour, so the picture takes the colour of the text around it; no font
// has to hold a symbol.

const base = new URL('./icons/', import.meta.url).pathname;

// Icon class (as the screens name it) -> picture file.
const pictures = {
  // title buttons
  refresh: 'refresh', arrow_down: 'chevron-down', arrow_up: 'chevron-up', organize: 'menu',
  arrow_left: 'arrow-back', arrow_right: 'arrow-forward', add: 'add', plus: 'add', back: 'chevron-back',
  forward: 'chevron-forward', menu: 'menu', home: 'home', search: 'search', list: 'list',
  // bill menu and dialogs
  kitchen: 'restaurant', print: 'print', prebill: 'receipt', money: 'cash', cash: 'cash', card: 'card',
  discount: 'pricetag', star: 'star', trash: 'trash', delete: 'trash', cancel: 'close-circle',
  check: 'checkmark', ok: 'checkmark', close: 'close', sum: 'calculator', divide: 'git-branch',
  // general
  user: 'person', settings: 'settings', info: 'information-circle', edit: 'create', calendar: 'calendar',
  barcode: 'barcode', save: 'save',
};

const fallback = 'ellipse';

// The picture file of an icon class ("x-fa fa-print", "ion-print" and
// "print" name the same icon).
export function iconUrl(name) {
  const key = String(name || '').trim().replace(/^(x-fa\s+)?(fa|ion)[- ]/i, '').toLowerCase();
  return `${base}${pictures[key] || fallback}.svg`;
}

// An element drawing the icon; empty name, no element.
export function iconElement(name) {
  if (!name) return null;
  const icon = document.createElement('span');
  icon.className = 'wu-icon';
  icon.style.setProperty('--wu-icon-url', `url("${iconUrl(name)}")`);
  icon.setAttribute('aria-hidden', 'true');
  icon.dataset.icon = name;
  return icon;
}
