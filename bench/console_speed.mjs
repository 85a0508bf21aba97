// The console's speed, measured in a real browser (Debian's chromium): the time from a switch
// click to the last map picture changed on the page with the seven map apps, Duskveil on in
// each, and the console's own CPU use while a page is open and nothing happens.
//   DUSKVEIL_BINARY=build/tools/duskveil node bench/console_speed.mjs [ROUNDS]  (or make bench-console)
import fs from 'node:fs';

import { startBrowser, startConsole } from '../tests/browser/console_harness.mjs';

const kMapApps = ['com.apple.Maps', 'com.apple.mobileslideshow', 'com.google.Maps', 'com.here.HSIMaps',
  'com.tripadvisor.Citymaps', 'com.azimut.VectorMaps', 'com.mapbox.MapboxApp'];
const rounds = Number(process.argv[2] || 7);
const kIdleSeconds = 20;

const cpuTicks = (pid) => {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
  return Number(fields[11]) + Number(fields[12]);  // utime + stime, in clock ticks
};
const kTicksPerSecond = 100;  // sysconf(_SC_CLK_TCK) on Linux

// Each round on a freshly booted device: turning night mode off restores nothing by itself,
// so some maps keep their night look, and only a first switch-on changes every picture.
async function oneRound(idleToo) {
  const console_ = await startConsole(kMapApps);
  const browser = await startBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(console_.address);
    await page.waitForFunction(() => window.duskveil.ready, null, { timeout: 30000 });
    await page.waitForFunction((n) => document.querySelectorAll('.phone[data-frames]').length >= n, kMapApps.length);
    let idle = null;
    if (idleToo) {
      // Idle: the page stays open with its event stream; nothing changes on the device. The
      // start's last answers are let through first.
      await new Promise((resolve) => setTimeout(resolve, 3000));
      const before = cpuTicks(console_.pid);
      const started = Date.now();
      await new Promise((resolve) => setTimeout(resolve, kIdleSeconds * 1000));
      idle = { seconds: (Date.now() - started) / 1000, used: (cpuTicks(console_.pid) - before) / kTicksPerSecond };
    }
    const since = await page.evaluate(() => performance.now());
    await page.click('label[for="switch-enabled"]');
    await page.waitForFunction(({ ids, since }) => ids.every((id) => {
      const p = window.duskveil.stats.pictures[id];
      return p && p.at > since && p.looks.every((l) => l !== 'day');
    }), { ids: kMapApps, since }, { timeout: 30000 }).catch(async (error) => {
      throw new Error(`${error.message}: the page saw ${JSON.stringify(await page.evaluate(() => window.duskveil.stats))}`);
    });
    const stats = await page.evaluate(() => window.duskveil.stats);
    return { time: Math.max(...kMapApps.map((id) => stats.pictures[id].at)) - stats.lastSwitchClick, idle };
  } finally {
    await browser.close();
    await console_.stop();
  }
}

const times = [];
let idle = null;
for (let round = 0; round < rounds; round += 1) {
  const result = await oneRound(round === 0);
  times.push(result.time);
  idle = idle || result.idle;
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`switch click to the last of ${kMapApps.length} apps' pictures changed, ${rounds} rounds: ` +
  `median ${median.toFixed(0)} ms, min ${times[0].toFixed(0)} ms, max ${times[times.length - 1].toFixed(0)} ms`);
console.log(`console CPU while idle with a page open: ${(100 * idle.used / idle.seconds).toFixed(2)} % ` +
  `(${(idle.used * 1000).toFixed(0)} ms in ${idle.seconds.toFixed(0)} s)`);
