// Message boxes (message, confirmation, prompt) as Ionic alerts. Their texts
// are plain text; the answer goes to the callback the runtime passes.

const open = new Map();  // box id -> alert element

const mb = { ok: 1, cancel: 2, yes: 4, no: 8 };
const mr = { ok: 1, cancel: 2, yes: 6, no: 7 };
const titles = { 0: '', 1: '', 2: '', 3: '', 4: '' };

// Button captions in the session's locale, else the server module's ExtLocale.
const captions = {
  ukr: { yes: 'Так', no: 'Ні', ok: 'OK', cancel: 'Скасувати' },
  rus: { yes: 'Да', no: 'Нет', ok: 'OK', cancel: 'Отмена' },
  hun: { yes: 'Igen', no: 'Nem', ok: 'OK', cancel: 'Mégse' },
  en: { yes: 'Yes', no: 'No', ok: 'OK', cancel: 'Cancel' },
};
const pageWords = captions[(window.WEBUI || {}).locale] || captions.en;

function buttonsOf(box, answer) {
  const words = captions[box.locale] || pageWords;
  const list = [];
  const add = (flag, text, result, role) => {
    if (box.buttons & flag) list.push({ text, role, cssClass: `wu-box-${role}`, handler: (data) => answer(result, data) });
  };
  add(mb.yes, words.yes, mr.yes, 'yes');
  add(mb.no, words.no, mr.no, 'no');
  add(mb.ok, words.ok, mr.ok, 'ok');
  add(mb.cancel, words.cancel, mr.cancel, 'cancel');
  if (!list.length) list.push({ text: words.ok, role: 'ok', cssClass: 'wu-box-ok', handler: (data) => answer(mr.ok, data) });
  return list;
}

// `onAnswer(result, value)` runs once, with the button's result and the
// prompt's text.
export function showBox(box, onAnswer) {
  if (open.has(box.id)) return;
  const alert = document.createElement('ion-alert');
  alert.className = `wu-box wu-box-${box.kind}`;
  alert.dataset.box = box.id;
  alert.header = titles[box.type] || '';
  alert.message = box.text;
  alert.backdropDismiss = false;
  let answered = false;
  const answer = (result, data) => {
    if (answered) return true;
    answered = true;
    const value = data && data.value !== undefined ? String(data.value) : '';
    onAnswer(result, value);
    open.delete(box.id);
    return true;
  };
  if (box.kind === 'prompt') {
    alert.inputs = [{ name: 'value', type: box.multiLine ? 'textarea' : 'text', value: box.value || '' }];
  }
  alert.buttons = buttonsOf(box, answer);
  open.set(box.id, alert);
  document.body.appendChild(alert);
  // Ionic may still be loading: present once the component is defined.
  customElements.whenDefined('ion-alert').then(() => alert.present());
}

// The server closed the box (answered elsewhere, or the session moved on).
export function closeBox(id) {
  const alert = open.get(id);
  open.delete(id);
  if (alert) alert.dismiss().catch(() => {}).finally(() => alert.remove());
}

// While a box is open only its own buttons take taps; with an id: whether
// that box is open.
export function anyBoxOpen(id) {
  return id === undefined ? open.size > 0 : open.has(id);
}

export function closeAllBoxes() {
  for (const id of [...open.keys()]) closeBox(id);
  document.querySelectorAll('ion-alert.wu-box').forEach((a) => a.remove());
}
