// A tablet left on the sign-in screen holds no place on the server: after a
// while without a touch its session ends and the page quietly starts a new
// one, with no message to dismiss; one password then signs the waiter in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, control, phone, tablet } from './harness.mjs';
import { browserAndServers, onTop, top } from './system.mjs';
import { assertVisible, assertHidden } from './visual.mjs';

const env = browserAndServers();

for (const [name, viewport] of [['phone', phone], ['tablet', tablet]]) {
  test(`a sign-in screen left alone on a ${name} starts afresh without a word and signs in with one password`,
    { timeout: 90000 }, async () => {
      const app = await env.server({}, [], { Limits: { SignInIdleSeconds: 5 } });
      const page = await openPage(env.browser, app.url, viewport);
      await onTop(page, 'UnimWaiterLogin');
      let loads = 0;
      page.on('load', () => loads++);
      await page.waitForEvent('load', { timeout: 60000 });
      assert.equal(loads, 1, 'the page started anew once');

      await onTop(page, 'UnimWaiterLogin');
      const field = control(page, 'mPassword').locator('input');
      await assertVisible(field, 'the password field');
      await assertVisible(control(page, 'BLogin'), 'the sign-in button');
      await assertHidden(page.locator('.wu-overlay'), 'a session message');
      await assertHidden(page.locator('ion-alert.wu-box'), 'a message box');

      await field.tap();
      await field.pressSequentially('2222', { delay: 60 });
      await field.press('Enter');
      await onTop(page, 'MainmForm');
      await assertVisible(top(page), 'the main menu');
      assert.equal(loads, 1, 'no second start while the waiter typed');
      await page.context().close();
    });
}
