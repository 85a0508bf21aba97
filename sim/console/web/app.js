// The console's page: the Settings app on the Duskveil page, every app of the device as a
// phone at its screen's aspect, the outside dark-mode tweak as a control and the device's log.
// The server pushes every device event (Server-Sent Events); the page fetches what an event
// changed and never polls. The run's token comes in the address once, is kept in this tab's
// session storage (never a cookie: one for 127.0.0.1 would reach every local port), and goes
// in a header for changes and in the address for the stream and the pictures, which cannot
// send headers.
'use strict';

const token = (() => {
  const fromAddress = new URLSearchParams(location.search).get('token');
  if (fromAddress) {
    sessionStorage.setItem('duskveil-token', fromAddress);
    history.replaceState(null, '', '/');  // the token leaves the address bar and the history
    return fromAddress;
  }
  return sessionStorage.getItem('duskveil-token') || '';
})();

// What tests and people can look at from the browser's console.
const stats = { lastSwitchClick: 0, pictures: {}, events: 0, wentAway: {} };
const withToken = (path) => `${path}${path.includes('?') ? '&' : '?'}token=${encodeURIComponent(token)}`;
// Pictures at the screen's own pixels: a phone's scale 2 on a high-density display, else 1.
const pictureScale = () => (window.devicePixelRatio >= 1.5 ? 2 : 1);
window.duskveil = { ready: false, stats, device: null };

const $ = (selector) => document.querySelector(selector);
const make = (tag, props = {}, ...children) => {
  const element = Object.assign(document.createElement(tag), props);
  for (const child of children) if (child !== null) element.append(child);
  return element;
};

function say(text) { $('#connection').textContent = text; }

async function api(method, path, body) {
  const options = { method, headers: {} };
  if (method !== 'GET') {
    options.headers['X-Duskveil-Token'] = token;
    options.headers['Content-Type'] = 'text/plain';
    options.body = body;
  }
  const response = await fetch(path, options);
  if (!response.ok) {
    let message = response.statusText;
    try { message = (await response.json()).error || message; } catch (_) { /* not JSON */ }
    throw new Error(`${method} ${path}: ${message}`);
  }
  return response;
}

// Counts the page's own changes, and those sent and not yet answered: a device answer asked for
// while one was on its way, or before one was made, may show the row as it was before, so it
// does not repaint the controls (the change's own refresh, asked once it is answered, does).
let changesMade = 0;
let changesUnanswered = 0;

async function sendChange(method, path, body) {
  changesMade += 1;
  changesUnanswered += 1;
  try {
    await api(method, path, body);
  } catch (error) {
    say(error.message);
  } finally {
    changesUnanswered -= 1;
  }
}

async function act(method, path, body) {
  await sendChange(method, path, body);
  refreshDevice();
}

// Runs `work` once now and, when asked again while it runs, once more after it: every request
// sees the newest state, and requests never pile up.
function coalesced(work) {
  let running = false, again = false;
  const run = async () => {
    if (running) { again = true; return; }
    running = true;
    try { await work(); } finally {
      running = false;
      if (again) { again = false; run(); }
    }
  };
  return run;
}

// ---- Settings -----------------------------------------------------------------------------

let settingsPage = '';  // '' is the Duskveil page, else a linked page's name

function settingsRow(row) {
  const page = settingsPage;
  if (row.cell === 'PSGroupCell') return make('h3', { className: 'group', textContent: row.label });
  const line = make('div', { className: 'row' });
  if (row.cell === 'PSSwitchCell') {
    const id = `switch-${row.key}`;
    const input = make('input', { type: 'checkbox', id, checked: row.value === 'on' });
    input.setAttribute('role', 'switch');
    input.dataset.key = row.key;
    input.addEventListener('change', () => {
      stats.lastSwitchClick = performance.now();
      act('POST', `/api/settings/${encodeURIComponent(row.key)}`, String(input.checked));
    });
    line.append(make('label', { htmlFor: id, textContent: row.label }), input);
  } else if (row.page) {
    const open = make('button', { type: 'button', className: 'action', textContent: `${row.label} ›` });
    open.addEventListener('click', () => showPage(row.page));
    line.append(open);
  } else if (row.action) {
    const button = make('button', { type: 'button', className: 'action', textContent: row.label });
    button.addEventListener('click', () => {
      const query = page ? `?page=${encodeURIComponent(page)}` : '';
      act('POST', `/api/tap${query}`, row.label);
    });
    line.append(button);
  } else {
    line.append(make('span', { textContent: row.label }), make('span', { className: 'value', textContent: row.value }));
  }
  return line;
}

function renderSettings(page) {
  $('#settings-title').textContent = page.title;
  $('#settings-back').hidden = settingsPage === '';
  const focused = document.activeElement && document.activeElement.dataset.key;
  $('#settings-rows').replaceChildren(...page.rows.map(settingsRow));
  if (focused) { const again = document.getElementById(`switch-${focused}`); if (again) again.focus(); }
}

async function showPage(name) {
  settingsPage = name;
  if (name === '') {
    if (window.duskveil.device) renderSettings(window.duskveil.device.settings);
    $('#settings-back').focus();
    refreshDevice();
    return;
  }
  try {
    renderSettings(await (await api('GET', `/api/pages/${encodeURIComponent(name)}`)).json());
    const first = $('#settings-rows button');
    if (first) first.focus();
  } catch (error) {
    say(error.message);
  }
}

// ---- Apps ---------------------------------------------------------------------------------

const phones = new Map();  // bundle id -> { element, pid, refresh, looks }

function phoneFor(app) {
  let phone = phones.get(app.bundleId);
  if (phone) return phone;
  const element = make('article', { className: 'phone' });
  element.dataset.bundle = app.bundleId;
  const picture = make('img', { alt: `${app.name}'s screen` });
  picture.addEventListener('load', () => {
    // The frame takes the picture's own aspect, so a phone is never stretched or cropped.
    if (picture.naturalWidth) screen.style.aspectRatio = `${picture.naturalWidth} / ${picture.naturalHeight}`;
  });
  const screen = make('div', { className: 'screen' }, picture);
  const restart = make('button', { type: 'button', className: 'restart', textContent: 'Restart app' });
  restart.addEventListener('click', () => restartApp(app.bundleId, restart));
  const state = make('p', { className: 'state' });
  element.append(make('h3', { textContent: app.name }), make('p', { className: 'status' }),
                 make('div', { className: 'duskveil-line' }, state, restart), screen,
                 make('ul'), make('p', { className: 'url' }));
  phone = { element, picture, state, restart, pid: null, maps: [], endedPid: null, vanishedPid: null, looksAt: -1 };
  phone.refresh = coalesced(() => refreshPicture(app.bundleId, phone));
  phones.set(app.bundleId, phone);
  $('#apps').append(element);
  return phone;
}

// The pictures being fetched, and whether the device's state is to be asked for once they are
// in: a browser opens at most six connections to the console, and after a change the pictures
// are what a person waits for, so the device's state (asked for after every event) waits for
// them rather than taking a connection from them.
let picturesInFlight = 0;
let deviceAfterPictures = false;

function refreshDeviceAfterPictures() {
  if (picturesInFlight === 0) refreshDevice();
  else deviceAfterPictures = true;
}

async function refreshPicture(bundleId, phone) {
  if (!phone.pid) return;
  picturesInFlight += 1;
  try {
    await fetchPicture(bundleId, phone);
  } finally {
    picturesInFlight -= 1;
    // After the turn in which a coalesced refresh starts its next picture.
    setTimeout(() => {
      if (picturesInFlight === 0 && deviceAfterPictures) {
        deviceAfterPictures = false;
        refreshDevice();
      }
    }, 0);
  }
}

async function fetchPicture(bundleId, phone) {
  let blob, looks;
  try {
    const response = await api('GET',
      withToken(`/api/apps/${encodeURIComponent(bundleId)}/screenshot.png?scale=${pictureScale()}`));
    looks = (response.headers.get('X-Duskveil-Looks') || '').split(',').filter((l) => l);
    blob = await response.blob();
  } catch (_) {
    return;  // it ended meanwhile; its app-ended event redraws the phone
  }
  // The app said which looks this picture shows: the labels follow the picture.
  if (looks.length === phone.maps.length) {
    looks.forEach((look, i) => { phone.maps[i].look = look; });
    phone.looksAt = performance.now();
    renderMaps(phone);
  }
  const url = URL.createObjectURL(blob);
  await new Promise((resolve) => {
    phone.picture.onload = phone.picture.onerror = resolve;
    phone.picture.src = url;
  });
  if (phone.shownURL) URL.revokeObjectURL(phone.shownURL);
  phone.shownURL = url;
  const entry = stats.pictures[bundleId] || { frames: 0 };
  entry.frames += 1;
  entry.at = performance.now();
  entry.looks = looks;
  stats.pictures[bundleId] = entry;
  phone.element.dataset.frames = String(entry.frames);
  phone.element.dataset.looks = looks.join(',');
}

// A class name as its words ("GMS", "Tiles", "Entity", "Provider"), with a place to break
// between each, so a narrow phone wraps it between words and never inside one.
function classNameWords(name) {
  const words = name.match(/[A-Z]+(?![a-z])|[A-Z]?[a-z0-9]+|[^A-Za-z0-9]+/g) || [name];
  const out = [];
  words.forEach((word, i) => { if (i > 0) out.push(make('wbr')); out.push(word); });
  return out;
}

function renderMaps(phone) {
  phone.element.querySelector('ul').replaceChildren(...phone.maps.map((map) => {
    // Every look but day is what Duskveil (or a style) made of the map: all marked alike.
    const changed = map.look !== 'day';
    const item = make('li', { className: `look-${map.look.replace(/ /g, '-')}${changed ? ' changed' : ''}` },
      ...classNameWords(map.class), ': ', make('span', { className: 'look', textContent: map.look }));
    item.dataset.look = map.look;
    return item;
  }));
}

// What Duskveil does in an app: it decides when the app starts, from the app's own switch,
// so a switch flipped while the app runs waits for the app's next start.
function duskveilState(app, device) {
  const row = device.settings.rows.find((r) => r.key === `Settings-${app.bundleId}`);
  if (app.pid === null || !app.duskveil) return null;
  if (!row) return { state: app.duskveil, text: '' };  // an app without maps has no switch
  const switchOn = row.value === 'on';
  if (app.duskveil === 'active' && switchOn) return { state: 'active', text: 'Duskveil is active here.' };
  if (app.duskveil === 'inert' && !switchOn) {
    return { state: 'inert', text: `Inert: this app's own switch (${row.label}) is off.` };
  }
  return { state: 'waiting', text: `Waiting for the app's next start: its switch turned ${switchOn ? 'on' : 'off'} while it ran.` };
}

async function restartApp(bundleId, button) {
  button.disabled = true;
  await sendChange('POST', `/api/apps/${encodeURIComponent(bundleId)}/restart`, '');
  button.disabled = false;
  refreshDevice();
}

// The Settings pane's one line when Enabled is on and no running app takes it yet.
function renderSettingsHint(device) {
  const enabled = device.settings.rows.find((r) => r.key === 'enabled');
  const running = device.apps.filter((a) => a.pid !== null && a.maps.length > 0);
  const anyActive = running.some((a) => a.duskveil === 'active');
  const hint = $('#settings-hint');
  hint.hidden = !(enabled && enabled.value === 'on' && running.length > 0 && !anyActive);
  hint.textContent = 'Enabled, but no running app uses Duskveil yet: turn an app\'s own switch on ' +
    'below, then press "Restart app" on its phone (an app reads its switch when it starts).';
}

// `askedAt`: when the answer was asked for; looks learnt since (from an event or a picture)
// are newer than the answer's and stay.
function renderApp(app, askedAt, device) {
  const phone = phoneFor(app);
  const running = app.pid !== null;
  // The device's answer and the stream travel apart: an answer may stop naming a process
  // before the event of its end arrives (a respring's comes once backboardd's apps are all
  // gone). The process is kept, so that event still shows which one went.
  if (phone.pid && app.pid !== phone.pid && phone.endedPid !== phone.pid) phone.vanishedPid = phone.pid;
  // After a respring the old process is gone; until the device names a new one, so is the app.
  if (phone.endedPid && app.pid !== phone.endedPid) phone.endedPid = null;
  const gone = !running || phone.endedPid !== null;
  phone.element.classList.toggle('gone', gone);
  phone.element.dataset.running = String(running);
  phone.element.querySelector('.status').textContent = phone.endedPid ? 'ended by the respring'
    : running ? `pid ${app.pid} · Duskveil ${app.duskveil}` : 'not running';
  phone.picture.hidden = !running;
  const state = running ? duskveilState(app, device) : null;
  phone.state.textContent = state ? state.text : '';
  phone.element.dataset.duskveil = state ? state.state : '';
  phone.restart.hidden = !running;
  phone.restart.classList.toggle('wanted', state !== null && state.state === 'waiting');
  if (phone.looksAt < askedAt || phone.maps.length !== app.maps.length) {
    phone.maps = app.maps;
    renderMaps(phone);
  }
  phone.element.querySelector('.url').textContent = app.lastURL ? `Last URL: ${app.lastURL}` : '';
  const restarted = phone.pid !== app.pid;
  phone.pid = app.pid;
  if (running && restarted) phone.refresh();
}

const refreshDevice = coalesced(async () => {
  try {
    const changesBefore = changesMade;
    const noChangeOnItsWay = changesUnanswered === 0;
    const askedAt = performance.now();
    const device = await (await api('GET', '/api/device')).json();
    window.duskveil.device = device;
    for (const app of device.apps) renderApp(app, askedAt, device);
    renderSettingsHint(device);
    if (!noChangeOnItsWay || changesMade !== changesBefore) return;
    if (settingsPage === '') renderSettings(device.settings);
    for (const radio of document.querySelectorAll('input[name=noctis]')) radio.checked = radio.value === device.noctis;
  } catch (error) {
    say(error.message);
  }
});

// ---- Events -------------------------------------------------------------------------------

function describe(event) {
  const time = (event.time || '').replace(/^.*T/, '').replace(/Z$/, '');
  const rest = Object.entries(event).filter(([k]) => !['time', 'event', 'app', 'pid'].includes(k))
    .map(([k, v]) => `${k}=${typeof v === 'string' ? v : JSON.stringify(v)}`).join(' ');
  const who = event.app ? ` ${event.app}${event.pid ? `[${event.pid}]` : ''}` : '';
  return `${time} ${event.event}${who} ${rest}`.trim();
}

const kLogKept = 300;
function logEvent(event, newest = true) {
  const list = $('#log');
  const item = make('li', { textContent: describe(event) });
  if (newest) list.prepend(item); else list.append(item);
  while (list.children.length > kLogKept) list.lastElementChild.remove();
}

function markGone(bundleId, phone, pid, status) {
  phone.endedPid = pid;
  phone.vanishedPid = null;
  phone.element.classList.add('gone');
  phone.element.querySelector('.status').textContent = status;
  stats.wentAway[bundleId] = pid;
}

// A new picture for an app's display pass. A pass logs its look changes and then the reload it
// shows, all before the app draws again, and names itself in each (`pass`), so a picture asked
// for once one event of a pass had come already shows the others: an event of that pass or an
// earlier one asks for none of its own (a toggle costs each app one picture, not one per line
// it logged). Pass numbers are the process's own: another pid starts afresh.
function refreshFor(event, phone) {
  const pass = Number.isInteger(event.pass) ? event.pass : null;
  const asked = phone.pictureAskedAfter;
  if (pass !== null && asked && asked.pid === event.pid && pass <= asked.pass) return;
  phone.refresh();
  if (pass !== null) phone.pictureAskedAfter = { pid: event.pid, pass };
}

function onEvent(event) {
  stats.events += 1;
  logEvent(event);
  const phone = event.app ? phones.get(event.app) : undefined;
  if (event.event === 'look-changed' && phone) {
    const map = phone.maps.find((m) => m.id === event.id);
    if (map) { map.look = event.to; phone.looksAt = performance.now(); renderMaps(phone); }
    refreshFor(event, phone);
    return;
  }
  if (event.event === 'app-ended' && phone && event.pid) {
    // An app's end (a crash, a terminate, or the respring that took it): the phone shows so
    // until its app is back.
    markGone(event.app, phone, event.pid, `ended: ${event.status || 'gone'}`);
  }
  if (event.event === 'respring') {
    // backboardd's end takes every app with it, whether or not its own end was logged.
    for (const [bundleId, each] of phones) {
      const pid = each.vanishedPid || each.pid;
      if (pid) markGone(bundleId, each, pid, 'ended by the respring');
    }
  }
  if (event.event === 'settings-reloaded' && phone) refreshFor(event, phone);
  if (event.event === 'url-opened' && phone) phone.refresh();
  refreshDeviceAfterPictures();
}

// The stream through the tabs' shared worker (one connection for every tab), or of this tab's
// own where the browser has no shared workers.
function listen() {
  const handlers = {
    open: () => { say('live'); refreshDevice(); },
    lost: () => say('connection lost; trying again…'),
    event: (data) => { try { onEvent(JSON.parse(data)); } catch (_) { /* not an event */ } },
  };
  if (typeof SharedWorker === 'function') {
    const worker = new SharedWorker('/events-worker.js', { name: 'duskveil-events' });
    worker.port.onmessage = (message) => {
      const { kind, data } = message.data || {};
      if (handlers[kind]) handlers[kind](data);
    };
    worker.port.start();
    worker.port.postMessage({ kind: 'listen', token });
    window.addEventListener('pagehide', () => worker.port.postMessage({ kind: 'leave' }));
    return;
  }
  const source = new EventSource(withToken('/api/events'));
  source.onopen = handlers.open;
  source.onerror = handlers.lost;
  source.onmessage = (message) => handlers.event(message.data);
}

// A tab opened at the bare address has no token: every change and every picture would be
// refused, so it says so plainly instead of looking live.
function showTokenBanner() {
  const banner = $('#token-banner');
  banner.hidden = false;
  document.body.classList.add('no-token');
  say('not connected');
}

async function start() {
  if (!token) {
    showTokenBanner();
    window.duskveil.ready = true;
    return;
  }
  $('#settings-back').addEventListener('click', () => showPage(''));
  for (const radio of document.querySelectorAll('input[name=noctis]')) {
    radio.addEventListener('change', () => { if (radio.checked) act('POST', '/api/noctis', radio.value); });
  }
  listen();
  try {
    const events = await (await api('GET', '/api/log?limit=200')).json();
    for (const event of events) logEvent(event, false);
  } catch (error) {
    say(error.message);
  }
  await refreshDevice();
  window.duskveil.ready = true;
}

start();
