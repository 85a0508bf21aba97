// What every browser test of the console needs: a fresh device root, a real `duskveil console`
// on it and Debian's chromium driven by playwright-core, all ended when the tests end, pass or
// fail.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { chromium } from 'playwright-core';

export const duskveil = process.env.DUSKVEIL_BINARY;
export const outputFolder = process.env.DUSKVEIL_BROWSER_OUTPUT || os.tmpdir();

export function run(args) {
  const result = spawnSync(duskveil, args, { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`duskveil ${args.join(' ')}: ${result.stdout}${result.stderr}`);
  return result.stdout;
}

function chromiumOnPath() {
  for (const folder of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      try { fs.accessSync(candidate, fs.constants.X_OK); return candidate; } catch (_) { /* next */ }
    }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh installs Debian\'s)');
}

const everyone = [];  // what to end, newest first
function endAll() {
  for (const end of everyone.splice(0).reverse()) { try { end(); } catch (_) { /* go on */ } }
}
process.on('exit', endAll);
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => { endAll(); process.exit(1); });

// A device root with Duskveil switched on for `enabledApps`, and a console serving it.
export async function startConsole(enabledApps) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'duskveil-browser-'));
  everyone.push(() => {
    spawnSync(duskveil, ['device', 'shutdown', '--root', root], { stdio: 'ignore' });
    fs.rmSync(root, { recursive: true, force: true });
  });
  run(['device', 'init', '--root', root]);
  for (const id of enabledApps) run(['settings', '--root', root, 'set', `Settings-${id}`, 'true']);

  const consoleProcess = spawn(duskveil, ['console', '--root', root], { stdio: ['ignore', 'pipe', 'pipe'] });
  const stderr = [];
  consoleProcess.stderr.on('data', (chunk) => stderr.push(chunk.toString()));
  const exited = new Promise((resolve) => consoleProcess.on('exit', (code, signal) => resolve({ code, signal })));
  everyone.push(() => { if (consoleProcess.exitCode === null) consoleProcess.kill('SIGKILL'); });

  const address = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: consoleProcess.stdout });
    lines.on('line', (line) => { if (line.startsWith('http://127.0.0.1:')) resolve(line); });
    exited.then(({ code }) => reject(new Error(`the console ended (${code}): ${stderr.join('')}`)));
  });
  const url = new URL(address);
  return {
    root, address, port: Number(url.port), token: url.searchParams.get('token'), pid: consoleProcess.pid,
    origin: url.origin, stderr,
    async stop() {
      if (consoleProcess.exitCode !== null) return exited;
      consoleProcess.kill('SIGTERM');
      return exited;
    },
  };
}

// Chromium with a fresh profile of its own, nothing fetched from anywhere.
// `extraArgs`: more chromium switches (a host resolver rule, for a page of "another site").
export async function startBrowser(viewport = { width: 1440, height: 1000 }, extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'duskveil-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumOnPath(),
    headless: true,
    viewport,
    // Playwright's condition waits evaluate text in the page, which the console's own
    // Content-Security-Policy (no eval) forbids; the page's code never needs it.
    bypassCSP: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', ...extraArgs],
  });
  everyone.push(() => fs.rmSync(profile, { recursive: true, force: true }));
  everyone.push(() => { context.close().catch(() => {}); });
  return { context, async close() { await context.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

export async function api(console, method, apiPath, body, headers = {}) {
  const response = await fetch(`${console.origin}${apiPath}`, {
    method, body, headers: method === 'GET' ? headers : { 'X-Duskveil-Token': console.token, ...headers },
  });
  return response;
}

export async function device(console) {
  return (await api(console, 'GET', '/api/device')).json();
}

// Mean luminance (0 to 1) of every phone's picture on the page, read from its pixels.
export async function pictureLuminance(page) {
  return page.evaluate(async () => {
    // A picture may be on its way in (a newer frame): every shown one is read once decoded.
    const shown = [...document.querySelectorAll('.phone')].filter((p) => !p.querySelector('img').hidden);
    while (!shown.every((p) => p.querySelector('img').complete)) {
      await Promise.all(shown.map((p) => p.querySelector('img').decode().catch(() => {})));
    }
    const out = {};
    for (const phone of shown) {
      const img = phone.querySelector('img');
      if (!img.naturalWidth) continue;
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth; canvas.height = img.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(img, 0, 0);
      const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
      let sum = 0;
      for (let i = 0; i < data.length; i += 4) sum += 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2];
      out[phone.dataset.bundle] = sum / (data.length / 4) / 255;
    }
    return out;
  });
}
