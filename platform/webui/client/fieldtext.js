// What a number field and a date picker show for the value the server holds.
// The value itself stays as the server sent it; only its text on screen
// follows the field's decimals or display format.

// A number rounded half away from zero to at most `decimals` places, without
// trailing zeros ("12.000000" -> "12", "17.456" -> "17.46" with 2). Decimal
// digits are rounded as text, so no binary fraction creeps in. A text that is
// no number stays as it is.
export function numberText(value, decimals) {
  const text = String(value ?? '').replace(/\s+/g, '').replace(',', '.');
  const m = /^([-+]?)(\d*)(?:\.(\d*))?$/.exec(text);
  if (!m || (!m[2] && !m[3])) return String(value ?? '');
  const places = Number.isInteger(decimals) && decimals >= 0 ? decimals : 2;
  let digits = (m[2] || '0') + (m[3] || '').padEnd(places + 1, '0').slice(0, places);
  const next = (m[3] || '').charAt(places);
  if (next >= '5') digits = addOne(digits);
  let whole = digits.slice(0, digits.length - places).replace(/^0+(?=\d)/, '');
  let fraction = places ? digits.slice(-places).replace(/0+$/, '') : '';
  const zero = /^0*$/.test(whole + fraction);
  const sign = m[1] === '-' && !zero ? '-' : '';
  return sign + whole + (fraction ? `.${fraction}` : '');
}

// Whether two texts of a number field stand for the same value: the same
// number however written ("300.", "300.00", "300,0"), or no value yet
// (empty, a lone minus or point). A text that is no plain number stands
// only for itself.
export function sameNumber(a, b) {
  const ka = numberKey(a);
  const kb = numberKey(b);
  return ka !== null && ka === kb;
}

function numberKey(value) {
  const m = /^(-?)(\d*)(?:[.,](\d*))?$/.exec(String(value ?? ''));
  if (!m) return null;
  if (!m[2] && !m[3]) return '';
  const whole = m[2].replace(/^0+/, '');
  const fraction = (m[3] || '').replace(/0+$/, '');
  if (!whole && !fraction) return '0';
  return `${m[1]}${whole || '0'}.${fraction}`;
}

function addOne(digits) {
  const d = digits.split('');
  let i = d.length - 1;
  while (i >= 0 && d[i] === '9') d[i--] = '0';
  if (i < 0) d.unshift('1');
  else d[i] = String(Number(d[i]) + 1);
  return d.join('');
}

// "yyyy-mm-dd" (the wire format) in a display format of day, month and year
// parts: d, dd, M, MM (m, mm alike), yy, yyyy; other characters stand as
// they are. An empty or unreadable date shows as it came.
export function dateText(iso, format) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(iso ?? ''));
  if (!m || !format) return String(iso ?? '');
  const [, y, mo, d] = m;
  const parts = {
    yyyy: y, yy: y.slice(2), MM: mo, M: String(Number(mo)), mm: mo, m: String(Number(mo)),
    dd: d, d: String(Number(d)),
  };
  return format.replace(/yyyy|yy|MM|M|mm|m|dd|d/g, (t) => parts[t]);
}
