// One event stream for every tab of the console: a browser opens at most six connections to
// one host, and a stream holds one for as long as it is open, so a seventh tab with a stream
// of its own would never load. Each tab connects to this shared worker instead; the worker
// keeps the one stream and hands every event to every tab.
'use strict';

const tabs = new Set();
let source = null;
let sourceToken = '';
let lastState = 'connecting';

function tell(message) {
  for (const tab of tabs) tab.postMessage(message);
}

function listen(token) {
  if (source && token === sourceToken) return;
  if (source) source.close();
  sourceToken = token;
  source = new EventSource(`/api/events?token=${encodeURIComponent(token)}`);
  source.onopen = () => { lastState = 'open'; tell({ kind: 'open' }); };
  source.onerror = () => { lastState = 'lost'; tell({ kind: 'lost' }); };
  source.onmessage = (message) => tell({ kind: 'event', data: message.data });
}

self.onconnect = (connection) => {
  const tab = connection.ports[0];
  tabs.add(tab);
  tab.onmessage = (message) => {
    const { kind, token } = message.data || {};
    if (kind === 'listen' && token) {
      listen(token);
      if (lastState === 'open') tab.postMessage({ kind: 'open' });
    } else if (kind === 'leave') {
      tabs.delete(tab);
      if (tabs.size === 0 && source) { source.close(); source = null; sourceToken = ''; lastState = 'connecting'; }
    }
  };
  tab.start();
};
