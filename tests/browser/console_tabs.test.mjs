// The console as a new user and an attacker meet it, in Debian's chromium: many tabs at once,
// a reload and a second tab, a tab without the token, a page of another site, and a first
// toggle on a fresh device, whose every app has its own switch off.
import assert from 'node:assert/strict';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { device, outputFolder, run, startBrowser, startConsole } from './console_harness.mjs';

const kWait = { timeout: 30000 };
const kOtherSite = 'other-site.test';
const kApp = 'com.mapbox.MapboxApp';

let console_, browser;

async function openConsoleTab(address) {
  const page = await browser.context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.duskveil.ready, null, kWait);
  return page;
}

// Answers /api/device straight from node, as a script would: how long it took, and the status.
async function timedDeviceRead() {
  const asked = performance.now();
  const response = await fetch(`${console_.origin}/api/device`);
  await response.arrayBuffer();
  return { status: response.status, ms: performance.now() - asked };
}

describe('the console for every tab', () => {
  before(async () => {
    console_ = await startConsole([]);  // a fresh device: every app's own switch is off
    browser = await startBrowser({ width: 1440, height: 1000 },
      [`--host-resolver-rules=MAP ${kOtherSite} 127.0.0.1`]);
  });

  after(async () => {
    if (browser) await browser.close();
    if (console_) {
      const end = await console_.stop();
      assert.equal(end.code, 0, `the console ended badly: ${console_.stderr.join('')}`);
    }
  });

  test('a first toggle that changes nothing says why, and Restart app makes the app take it', async () => {
    const page = await openConsoleTab(console_.address);
    const phone = page.locator(`.phone[data-bundle="${kApp}"]`);
    await phone.locator('img').waitFor({ state: 'visible', ...kWait });
    assert.equal(await phone.getAttribute('data-duskveil'), 'inert');
    assert.match(await phone.locator('.state').textContent(), /own switch .* is off/);
    assert.equal(await page.isVisible('#settings-hint'), false, 'Enabled is off: nothing to explain');

    await page.click('label[for="switch-enabled"]');
    await page.locator('#settings-hint').waitFor({ state: 'visible', ...kWait });
    assert.match(await page.locator('#settings-hint').textContent(), /Restart app/);

    await page.click(`label[for="switch-Settings-${kApp}"]`);
    await page.waitForFunction((id) =>
      document.querySelector(`.phone[data-bundle="${id}"]`).dataset.duskveil === 'waiting', kApp, kWait);
    assert.match(await phone.locator('.state').textContent(), /next start/);
    const oldPid = (await device(console_)).apps.find((a) => a.bundleId === kApp).pid;

    await phone.locator('button.restart').click();
    await page.waitForFunction((id) =>
      document.querySelector(`.phone[data-bundle="${id}"]`).dataset.duskveil === 'active', kApp, kWait);
    const app = (await device(console_)).apps.find((a) => a.bundleId === kApp);
    assert.notEqual(app.pid, oldPid, 'a new process');
    assert.equal(app.duskveil, 'active');
    await page.locator('#settings-hint').waitFor({ state: 'hidden', ...kWait });
    await page.screenshot({ path: path.join(outputFolder, 'console-restarted.png'), fullPage: true });
    await page.close();
  });

  test('twelve tabs at once: the twelfth loads, and every one hears of a toggle', async () => {
    const tabs = [];
    for (let i = 0; i < 12; i += 1) tabs.push(await openConsoleTab(console_.address));
    await Promise.all(tabs.map((tab) => tab.waitForFunction(() =>
      document.querySelector('#connection').textContent === 'live', null, kWait)));
    const counts = await Promise.all(tabs.map((tab) => tab.evaluate(() => window.duskveil.stats.events)));
    await tabs[11].click('label[for="switch-noctisIntegration"]');
    await Promise.all(tabs.map((tab, i) => tab.waitForFunction((before) =>
      window.duskveil.stats.events > before &&
      document.querySelector('#switch-noctisIntegration').checked, counts[i], kWait)));
    await tabs[11].click('label[for="switch-noctisIntegration"]');  // as it was
    await Promise.all(tabs.map((tab) => tab.waitForFunction(() =>
      !document.querySelector('#switch-noctisIntegration').checked, null, kWait)));
    for (const tab of tabs) await tab.close();
  });

  test('a reload and a second tab of the printed address keep working', async () => {
    const page = await openConsoleTab(console_.address);
    assert.equal(new URL(page.url()).search, '', 'the token left the address bar');
    await page.reload();
    await page.waitForFunction(() => window.duskveil.ready, null, kWait);
    await page.waitForFunction(() => document.querySelector('#connection').textContent === 'live', null, kWait);
    assert.equal(await page.isVisible('#token-banner'), false, 'the tab kept its token');
    const second = await openConsoleTab(console_.address);
    for (const tab of [page, second]) {
      await tab.waitForFunction(() => document.querySelectorAll('.phone[data-frames]').length >= 9, null, kWait);
    }
    await second.click('label[for="switch-noctisIntegration"]');
    await page.waitForFunction(() => document.querySelector('#switch-noctisIntegration').checked, null, kWait);
    await second.click('label[for="switch-noctisIntegration"]');
    await page.waitForFunction(() => !document.querySelector('#switch-noctisIntegration').checked, null, kWait);
    await page.close();
    await second.close();
  });

  test('a tab opened at the bare address says how to open the console', async () => {
    const other = await startBrowser();  // a fresh profile: no session storage of the token
    try {
      const page = await other.context.newPage();
      await page.goto(`${console_.origin}/`);
      await page.waitForFunction(() => window.duskveil.ready, null, kWait);
      assert.equal(await page.isVisible('#token-banner'), true);
      assert.match(await page.locator('#token-banner').textContent(), /duskveil console/);
      assert.equal(await page.locator('.phone').count(), 0, 'nothing that looks live');
      await page.screenshot({ path: path.join(outputFolder, 'console-no-token.png') });
    } finally {
      await other.close();
    }
  });

  test('a page of another site can neither stop the console nor read its state', async () => {
    const target = `http://127.0.0.1:${console_.port}`;
    const hostile = http.createServer((_, res) => {
      res.setHeader('Content-Type', 'text/html');
      const images = Array.from({ length: 16 }, (_, i) => `<img src="${target}/api/events?n=${i}">`).join('');
      res.end(`<!doctype html><p>another site</p>${images}<script src="${target}/app.js"></script>`);
    });
    await new Promise((resolve) => hostile.listen(0, '127.0.0.1', resolve));
    try {
      const page = await browser.context.newPage();
      await page.goto(`http://${kOtherSite}:${hostile.address().port}/`);
      const reads = await page.evaluate(async (targetOrigin) => {
        const tries = [
          fetch(`${targetOrigin}/api/device`).then((r) => r.text()),
          fetch(`${targetOrigin}/api/log?limit=5`, { mode: 'no-cors' }).then((r) => `opaque ${r.type} ${r.status}`),
          fetch(`${targetOrigin}/api/events`).then((r) => r.text()),
        ];
        return Promise.all(tries.map((t) => t.then((v) => `read: ${v.slice(0, 40)}`, () => 'refused')));
      }, target);
      assert.deepEqual(reads.filter((r) => r.startsWith('read: {')), [], `read the console's state: ${reads}`);
      // The console goes on answering while that page stays open.
      for (let i = 0; i < 5; i += 1) {
        const read = await timedDeviceRead();
        assert.equal(read.status, 200);
        assert.ok(read.ms < 1000, `/api/device took ${read.ms.toFixed(0)} ms`);
      }
      const refusals = console_.stderr.join('').match(/refused GET \/api\/events: requests from another site/g) || [];
      assert.ok(refusals.length >= 16, `${refusals.length} stream requests refused: ${console_.stderr.join('')}`);
      assert.match(console_.stderr.join(''), /refused GET \/app\.js: requests from another site/);
      // Under the other site's own name on the console's port, the console answers nothing.
      const rebound = await page.evaluate(async (address) => {
        try { return (await fetch(address)).status; } catch (_) { return 'refused'; }
      }, `http://${kOtherSite}:${console_.port}/api/device`);
      assert.ok(rebound === 'refused' || rebound === 421, `a rebound name got ${rebound}`);
      await page.close();
    } finally {
      hostile.close();
    }
    // And a page of the console itself still works after all that.
    const own = await openConsoleTab(console_.address);
    await own.waitForFunction(() => document.querySelector('#connection').textContent === 'live', null, kWait);
    await own.close();
  });

  test('a switch keeps the change on its way while a device answer from before it comes in', async () => {
    const tab = await openConsoleTab(console_.address);
    await tab.waitForFunction(() => document.querySelector('#connection').textContent === 'live', null, kWait);
    const shown = () => tab.isChecked('#switch-noctisIntegration');
    const valueOnDevice = (value) => tab.waitForFunction((v) => window.duskveil.device.settings.rows
      .find((r) => r.key === 'noctisIntegration').value === v, value, kWait);
    // The change is held on its way; meanwhile an app's end makes the tab ask for the device,
    // whose answer still has the switch as it was.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await tab.route('**/api/settings/noctisIntegration', async (route) => { await held; await route.continue(); });
    await tab.click('label[for="switch-noctisIntegration"]');
    assert.equal(await shown(), true);
    run(['--root', console_.root, 'app', 'terminate', kApp]);
    await tab.waitForFunction((id) => window.duskveil.device.apps.find((a) => a.bundleId === id).pid === null,
      kApp, kWait);
    await valueOnDevice('off');
    assert.equal(await shown(), true, 'an answer from before the change turned the switch back');
    release();
    await valueOnDevice('on');
    assert.equal(await shown(), true);
    await tab.unroute('**/api/settings/noctisIntegration');
    await tab.click('label[for="switch-noctisIntegration"]');  // as it was
    await valueOnDevice('off');
    await tab.waitForFunction(() => !document.querySelector('#switch-noctisIntegration').checked, null, kWait);
    run(['--root', console_.root, 'app', 'launch', kApp]);
    await tab.waitForFunction((id) =>
      document.querySelector(`.phone[data-bundle="${id}"]`).dataset.running === 'true', kApp, kWait);
    await tab.close();
  });
});
