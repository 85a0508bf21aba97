// The console in a real browser: Debian's chromium, driven by playwright-core, on a real
// console over a real booted device on a fresh root. Every wait is for a condition (the page's
// pixels, its looks or its text), never for a time.
import assert from 'node:assert/strict';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { api, device, outputFolder, pictureLuminance, run, startBrowser, startConsole } from './console_harness.mjs';

// Every app with maps but Mapbox gets Duskveil; Mapbox shows what an app switched off does.
const kMapApps = ['com.apple.Maps', 'com.apple.mobileslideshow', 'com.google.Maps',
  'com.here.HSIMaps', 'com.tripadvisor.Citymaps', 'com.azimut.VectorMaps', 'com.mapbox.MapboxApp'];
const kSwitchedOff = 'com.mapbox.MapboxApp';
const kEnabled = kMapApps.filter((id) => id !== kSwitchedOff);
const kWait = { timeout: 30000 };

let console_, browser, page, dayLuminance;

async function looksOf(id) {
  const app = (await device(console_)).apps.find((a) => a.bundleId === id);
  return app.maps.map((m) => m.look);
}

// Waits until every app of `ids` shows a picture drawn after `since` (a page clock time) whose
// looks are all `look` (or all not day, for 'dark'); the page's own records, kept as pictures load.
function picturesShow(ids, look, since) {
  return page.waitForFunction(({ ids, look, since }) => ids.every((id) => {
    const p = window.duskveil.stats.pictures[id];
    if (!p || p.at < since || !p.looks.length) return false;
    return p.looks.every((l) => (look === 'dark' ? l !== 'day' : l === look));
  }), { ids, look, since }, kWait);
}

async function clickSwitch(key) {
  const since = await page.evaluate(() => performance.now());
  await page.click(`label[for="switch-${key}"]`);
  return since;
}

describe('the console in a browser', () => {
  before(async () => {
    console_ = await startConsole(kEnabled);
    browser = await startBrowser();
    page = await browser.context.newPage();
    await page.goto(console_.address);
    await page.waitForFunction(() => window.duskveil.ready, null, kWait);
  });

  after(async () => {
    if (browser) await browser.close();
    if (console_) {
      const end = await console_.stop();
      assert.equal(end.code, 0, `the console ended badly: ${console_.stderr.join('')}`);
    }
  });

  test('shows every app as a phone with its maps, their classes and looks', async () => {
    const apps = (await device(console_)).apps;
    await page.waitForFunction((n) => document.querySelectorAll('.phone[data-frames]').length === n,
      apps.length, kWait);
    for (const app of apps) {
      const phone = page.locator(`.phone[data-bundle="${app.bundleId}"]`);
      assert.equal(await phone.locator('h3').textContent(), app.name);
      assert.match(await phone.locator('.status').textContent(), new RegExp(`Duskveil ${app.duskveil}`));
      const listed = await phone.locator('li').allTextContents();
      assert.deepEqual(listed, app.maps.map((m) => `${m.class}: ${m.look}`));
    }
    assert.equal(apps.filter((a) => a.maps.length > 0).length, kMapApps.length);
    assert.equal(new URL(page.url()).search, '', 'the token leaves the address bar');
    dayLuminance = await pictureLuminance(page);
    await page.screenshot({ path: path.join(outputFolder, 'console-day.png'), fullPage: true });
  });

  test('flipping Enabled turns every enabled app dark on its next frames; an app switched off stays day', async () => {
    const since = await clickSwitch('enabled');
    await picturesShow(kEnabled, 'dark', since);
    const stats = await page.evaluate(() => window.duskveil.stats);
    const last = Math.max(...kEnabled.map((id) => stats.pictures[id].at)) - stats.lastSwitchClick;
    process.stdout.write(`# switch click to the last map picture changed: ${last.toFixed(0)} ms (${kEnabled.length} apps)\n`);
    const night = await pictureLuminance(page);
    for (const id of kEnabled) {
      assert.ok(night[id] < dayLuminance[id] * 0.8, `${id}: ${night[id]} not darker than ${dayLuminance[id]}`);
    }
    assert.deepEqual(await looksOf(kSwitchedOff), (await looksOf(kSwitchedOff)).map(() => 'day'));
    assert.ok(Math.abs(night[kSwitchedOff] - dayLuminance[kSwitchedOff]) < 0.02, 'the app switched off keeps its day picture');
    assert.equal(await page.isChecked('#switch-enabled'), true);
    await page.screenshot({ path: path.join(outputFolder, 'console-night.png'), fullPage: true });
  });

  test('Follow Noctis with Noctis off turns them day, and with Noctis on night', async () => {
    await page.check('input[name=noctis][value=off]');
    await page.waitForFunction(() => window.duskveil.device.noctis === 'off', null, kWait);
    let since = await clickSwitch('noctisIntegration');
    await picturesShow(kEnabled, 'day', since);
    // Noctis's own file changes no app by itself: each reads it when it next reloads its
    // settings, which any change on the page makes them do.
    await page.check('input[name=noctis][value=on]');
    await page.waitForFunction(() => window.duskveil.device.noctis === 'on', null, kWait);
    since = await clickSwitch(`Settings-${kSwitchedOff}`);
    await picturesShow(kEnabled, 'dark', since);
    assert.deepEqual(await looksOf(kSwitchedOff), (await looksOf(kSwitchedOff)).map(() => 'day'),
      'an app decides at start whether Duskveil is active in it');
  });

  test('Respring shows the apps going away and every one coming back', async () => {
    const before = Object.fromEntries((await device(console_)).apps.map((a) => [a.bundleId, a.pid]));
    await page.click('button.action:text-is("Respring")');
    await page.waitForFunction(() => [...document.querySelectorAll('#log li')].some((li) => / respring/.test(li.textContent)), null, kWait);
    await page.waitForFunction((before) => {
      const phones = [...document.querySelectorAll('.phone')];
      return phones.length === Object.keys(before).length && phones.every((p) => p.dataset.running === 'true' &&
        !p.classList.contains('gone') && !p.querySelector('.status').textContent.includes(`pid ${before[p.dataset.bundle]} `));
    }, before, kWait);
    // The page showed each app going away with backboardd, the process it had then.
    const wentAway = await page.evaluate(() => window.duskveil.stats.wentAway);
    assert.deepEqual(wentAway, before);
    assert.equal(await page.locator('.phone.gone').count(), 0, 'every phone is back');
    const after = (await device(console_)).apps;
    for (const app of after) assert.notEqual(app.pid, before[app.bundleId], `${app.bundleId} came back`);
  });

  test('Email Support arrives in Mail', async () => {
    await page.click('button.action:text-is("Email Support")');
    const mail = page.locator('.phone[data-bundle="com.apple.mobilemail"] .url');
    await mail.filter({ hasText: 'Last URL: mailto:' }).waitFor(kWait);
    assert.match(await mail.textContent(), /subject=Duskveil%20Support&body=$/);
  });

  test('the other-products page opens with its rows, and each row opens its package page in Safari', async () => {
    await page.click('button.action:has-text("My Other Tweaks")');
    await page.waitForFunction(() => document.querySelector('#settings-title').textContent === 'My Tweaks', null, kWait);
    const products = (await (await api(console_, 'GET', '/api/pages/my_tweaks')).json()).rows
      .filter((r) => r.action === 'openPackageLink:').map((r) => r.label);
    assert.ok(products.length >= 2);
    const safari = page.locator('.phone[data-bundle="com.apple.mobilesafari"] .url');
    for (const label of products) {
      await page.click(`button.action:text-is("${label}")`);
      const identifier = `com.kestrane.${label.toLowerCase().replace(/ /g, '')}`;
      await safari.filter({ hasText: new RegExp(`${identifier.replace(/\./g, '\\.')}$`) }).waitFor(kWait);
    }
    await page.click('#settings-back');
    await page.waitForFunction(() => document.querySelector('#settings-title').textContent === 'Duskveil', null, kWait);
  });

  test('a page of another origin can neither flip a switch nor respring, even knowing the token', async () => {
    const foreign = http.createServer((_, res) => { res.setHeader('Content-Type', 'text/html'); res.end('<p>another site</p>'); });
    await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
    try {
      const other = await browser.context.newPage();
      await other.goto(`http://127.0.0.1:${foreign.address().port}/`);
      const outcomes = await other.evaluate(async ({ target, token }) => {
        const tries = [
          fetch(`${target}/api/settings/enabled`, { method: 'POST', headers: { 'X-Duskveil-Token': token }, body: 'false' }),
          fetch(`${target}/api/settings/enabled`, { method: 'POST', mode: 'no-cors', body: 'false' }),
          fetch(`${target}/api/tap`, { method: 'POST', mode: 'no-cors', body: 'Respring' }),
        ];
        return Promise.all(tries.map((t) => t.then((r) => `answered ${r.status}`, () => 'refused')));
      }, { target: console_.origin, token: console_.token });
      await other.close();
      assert.equal(outcomes[0], 'refused', 'the preflight of a request with the token header is refused');
      const stillOn = (await device(console_)).settings.rows.find((r) => r.key === 'enabled');
      assert.equal(stillOn.value, 'on');
      const refusals = console_.stderr.join('').match(/refused (POST|OPTIONS) \/api\/(settings\/enabled|tap): requests from another origin/g) || [];
      assert.ok(refusals.length >= 3, console_.stderr.join(''));
      const log = await (await api(console_, 'GET', '/api/log?limit=1000')).json();
      assert.equal(log.filter((e) => e.event === 'respring').length, 1, 'only the page\'s own Respring');
    } finally {
      foreign.close();
    }
  });

  test('a request naming another host is refused', async () => {
    const answer = await new Promise((resolve, reject) => {
      const request = http.request({ host: '127.0.0.1', port: console_.port, path: '/api/device', headers: { Host: `rebound.example:${console_.port}` } },
        (res) => { res.resume(); resolve(res.statusCode); });
      request.on('error', reject);
      request.end();
    });
    assert.equal(answer, 421);
  });

  test('reads well at 360 px wide: nothing wider than the screen', async () => {
    await page.setViewportSize({ width: 360, height: 800 });
    const widest = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(widest <= 360, `the page is ${widest} px wide`);
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => document.activeElement && document.activeElement.tagName);
    assert.ok(['BUTTON', 'INPUT'].includes(focused), `Tab reached ${focused}`);
    await page.screenshot({ path: path.join(outputFolder, 'console-360.png'), fullPage: true });
    await page.setViewportSize({ width: 1440, height: 1000 });
  });

  test('reads well at 1,440 px wide: settings beside the device, phones side by side', async () => {
    await page.setViewportSize({ width: 1440, height: 1000 });
    const layout = await page.evaluate(() => {
      const box = (element) => element.getBoundingClientRect();
      const phones = [...document.querySelectorAll('#apps .phone')].map(box);
      return {
        widest: document.documentElement.scrollWidth,
        settings: box(document.querySelector('section.settings')),
        device: box(document.querySelector('section.device')),
        phoneTops: phones.map((p) => Math.round(p.top)),
      };
    });
    assert.ok(layout.widest <= 1440, `the page is ${layout.widest} px wide`);
    assert.ok(layout.settings.right <= layout.device.left, 'the settings page stands beside the device');
    const firstRow = layout.phoneTops.filter((top) => top === layout.phoneTops[0]).length;
    assert.ok(firstRow >= 3, `only ${firstRow} phones on the first row`);
    await page.screenshot({ path: path.join(outputFolder, 'console-1440.png'), fullPage: true });
  });

  test('an app that is not running shows no picture, and shows its screen again once launched', async () => {
    const safari = page.locator('.phone[data-bundle="com.apple.mobilesafari"]');
    run(['--root', console_.root, 'app', 'terminate', 'com.apple.mobilesafari']);
    await page.waitForFunction(() =>
      document.querySelector('.phone[data-bundle="com.apple.mobilesafari"]').dataset.running === 'false', null, kWait);
    assert.match(await safari.locator('.status').textContent(), /not running/);
    assert.equal(await safari.locator('img').isVisible(), false, 'no broken picture in its place');
    run(['--root', console_.root, 'app', 'launch', 'com.apple.mobilesafari']);
    await page.waitForFunction(() =>
      document.querySelector('.phone[data-bundle="com.apple.mobilesafari"]').dataset.running === 'true', null, kWait);
    await safari.locator('img').waitFor({ state: 'visible', ...kWait });
  });

  test('a quiet device costs the page no requests: it is told, it does not poll', async () => {
    const asked = [];
    const record = (request) => {
      if (!request.url().includes('/api/events')) asked.push(request.url());
    };
    page.on('request', record);
    // Three seconds with nothing changing on the device: polling once a second or faster
    // would ask at least three times.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    page.off('request', record);
    assert.ok(asked.length < 3, `the page asked ${asked.length} times: ${asked.join(', ')}`);
  });
});
