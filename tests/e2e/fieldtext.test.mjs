// The texts that number fields and date pickers show for the server's value.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { numberText, dateText, sameNumber } from '../../platform/webui/client/fieldtext.js';

test('a number shows at most its decimals, rounded half away from zero, without trailing zeros', () => {
  const cases = [
    ['12.000000', 2, '12'], ['165.000', 2, '165'], ['1.000000', 6, '1'], ['24.9', 2, '24.9'],
    ['17.456', 2, '17.46'], ['0.005', 2, '0.01'], ['1.005', 2, '1.01'], ['9.999', 2, '10'],
    ['-2.345', 2, '-2.35'], ['-0.004', 2, '0'], ['2.5', 0, '3'], ['1,5', 2, '1.5'], ['.5', 2, '0.5'],
    ['1 234.5', 2, '1234.5'], ['', 2, ''], ['abc', 2, 'abc'], ['1e5', 2, '1e5'], ['7', undefined, '7'],
  ];
  for (const [value, decimals, shown] of cases) assert.equal(numberText(value, decimals), shown, `${value} with ${decimals}`);
});

test('a date shows in its display format', () => {
  const cases = [
    ['2026-12-07', 'dd.MM.yyyy', '07.12.2026'], ['2026-12-07', 'dd/MM/yyyy', '07/12/2026'],
    ['2026-03-07', 'd.M.yy', '7.3.26'], ['2026-03-07', 'dd.mm.yyyy', '07.03.2026'],
    ['', 'dd.MM.yyyy', ''], ['2026-12-07', '', '2026-12-07'],
  ];
  for (const [iso, format, shown] of cases) assert.equal(dateText(iso, format), shown, `${iso} as ${format}`);
});

test('what is being typed stands for the server\'s number however it is written', () => {
  const cases = [
    ['300.', '300.00', true], ['300.5', '300.50', true], ['12,5', '12.500', true], ['0.', '0.00', true],
    ['-', '', true], ['.', '', true], ['-0', '0.00', true], ['007', '7', true], ['-1', '-1.000', true],
    ['300.5', '300.00', false], ['3005', '300.50', false], ['1e', '1', false], ['-1', '1', false],
    ['', '0.00', false], ['2.5.1', '2.5.1', false],
  ];
  for (const [typed, server, same] of cases) assert.equal(sameNumber(server, typed), same, `${typed} and ${server}`);
});
