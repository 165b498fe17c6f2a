// Hosts xterm.js terminals without a browser for the emulator drivers.
//
// Reads one JSON request a line on standard input and answers each on
// standard output, one JSON object a line, in the order of the requests:
//   {"op": "create", "name": N, "columns": C, "rows": R, "unicode11": bool}
//   {"op": "write", "name": N, "data": BASE64}   the bytes a program wrote
//   {"op": "resize", "name": N, "columns": C, "rows": R}
//   {"op": "screen", "name": N}   -> {"lines": [...], "top": T, "x": X, "y": Y,
//                                     "wrapped": [...]}
//   {"op": "reset", "name": N}     as new: empty, no history
//   {"op": "dispose", "name": N}
// Every answer is sent only after the terminal has parsed everything written
// to it before the request. What a terminal sends back to its program (its
// answers to cursor-position or device-attributes requests) arrives
// unprompted as {"event": "data", "name": N, "data": BASE64}.
'use strict';

const readline = require('readline');
const { Terminal } = require('@xterm/headless');
const { Unicode11Addon } = require('@xterm/addon-unicode11');

const terminals = new Map();

function send(object) { process.stdout.write(JSON.stringify(object) + '\n'); }

// Everything that a terminal has, the lines that scrolled off and the
// screen, each as its text (a wide character once) without trailing blanks.
function screenOf(terminal) {
  const buffer = terminal.buffer.active;
  const lines = [], wrapped = [];
  for (let i = 0; i < buffer.length; ++i) {
    const line = buffer.getLine(i);
    lines.push(line.translateToString(true));
    wrapped.push(line.isWrapped);
  }
  return { lines, wrapped, top: buffer.baseY, x: buffer.cursorX, y: buffer.baseY + buffer.cursorY };
}

function handle(request, reply) {
  const terminal = terminals.get(request.name);
  switch (request.op) {
    case 'create': {
      const created = new Terminal({
        cols: request.columns, rows: request.rows, allowProposedApi: true, scrollback: 1000,
      });
      if (request.unicode11) {
        created.loadAddon(new Unicode11Addon());
        created.unicode.activeVersion = '11';
      }
      created.onData((data) => send({ event: 'data', name: request.name,
                                      data: Buffer.from(data, 'binary').toString('base64') }));
      terminals.set(request.name, created);
      reply({ version: created.unicode.activeVersion });
      return;
    }
    case 'write':
      terminal.write(Buffer.from(request.data, 'base64'), () => reply({}));
      return;
    case 'resize':
      terminal.resize(request.columns, request.rows);
      terminal.write('', () => reply({}));
      return;
    case 'screen':
      terminal.write('', () => reply(screenOf(terminal)));
      return;
    case 'reset':
      terminal.reset();
      terminal.write('', () => reply({}));
      return;
    case 'dispose':
      terminal.dispose();
      terminals.delete(request.name);
      reply({});
      return;
    default:
      reply({ error: 'unknown op ' + request.op });
  }
}

// Answers go out in the order of the requests even when a later one is
// ready first.
let next = 0, sent = 0;
const ready = new Map();
function flush() {
  while (ready.has(sent)) {
    send(Object.assign({ reply: sent }, ready.get(sent)));
    ready.delete(sent);
    ++sent;
  }
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const id = next++;
  const reply = (answer) => { ready.set(id, answer); flush(); };
  try {
    handle(JSON.parse(line), reply);
  } catch (error) {
    reply({ error: String(error && error.stack || error) });
  }
}).on('close', () => process.exit(0));
