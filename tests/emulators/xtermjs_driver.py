"""xterm.js, without a browser (@xterm/headless under node), as the terminal
of a program on a pseudo-terminal that this process owns.

What the program writes goes to the xterm.js terminal; what the terminal
sends back (its answers to cursor-position and device-attributes requests)
goes to the program, as a terminal's answers do. Configurations: "unicode6"
(xterm.js's own widths) and "unicode11" (the Unicode 11 addon).
"""

import base64
import json
import os
import shutil
import subprocess
import threading

import terminals

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIGURATIONS = ("unicode6", "unicode11")


def modules_directory():
    """Where node_modules with @xterm/headless is: CCOMMIT_EMULATOR_NODE_MODULES,
    or beside this file."""
    return os.environ.get("CCOMMIT_EMULATOR_NODE_MODULES", os.path.join(HERE, "node_modules"))


def check_available():
    if not shutil.which("node"):
        raise terminals.Skip("node is not installed (Debian package nodejs)")
    if not os.path.exists(os.path.join(modules_directory(), "@xterm", "headless", "package.json")):
        raise terminals.Skip(f"@xterm/headless is not installed in {modules_directory()} "
                             "(npm ci in tests/emulators)")


class Host:
    """One node process hosting named xterm.js terminals."""

    def __init__(self):
        check_available()
        environment = dict(os.environ, NODE_PATH=modules_directory())
        self.node = subprocess.Popen(
            ["node", os.path.join(HERE, "xtermjs_host.js")], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, env=environment, bufsize=0)
        self.lock = threading.Lock()
        self.replies = {}
        self.reply_ready = threading.Condition()
        self.listeners = {}
        self.next_request = 0
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.names = 0

    def _read(self):
        for line in self.node.stdout:
            message = json.loads(line)
            if "event" in message:
                listener = self.listeners.get(message["name"])
                if listener:
                    listener(base64.b64decode(message["data"]))
                continue
            with self.reply_ready:
                self.replies[message.pop("reply")] = message
                self.reply_ready.notify_all()
        with self.reply_ready:
            self.replies[None] = {"error": "node ended"}
            self.reply_ready.notify_all()

    def request(self, **request):
        with self.lock:
            number = self.next_request
            self.next_request += 1
            self.node.stdin.write((json.dumps(request) + "\n").encode())
        with self.reply_ready:
            self.reply_ready.wait_for(
                lambda: number in self.replies or None in self.replies, timeout=60)
            reply = self.replies.pop(number, None)
            if reply is None:
                reply = self.replies.get(None)
        if reply is None:
            raise RuntimeError(f"node did not answer {request['op']}")
        if "error" in reply:
            raise RuntimeError(f"xterm.js host: {reply['error']}")
        return reply

    def new_name(self):
        self.names += 1
        return f"t{self.names}"

    def close(self):
        try:
            self.node.stdin.close()
        except OSError:
            pass
        try:
            self.node.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.node.kill()
            self.node.wait()


def snapshot_of(reply):
    return terminals.Snapshot(reply["lines"], reply["top"], reply["x"], reply["y"])


class ReferenceTerminal:
    """A fresh xterm.js terminal that shows only what is written to it."""

    def __init__(self, host, columns, rows, unicode11):
        self.host, self.name = host, host.new_name()
        host.request(op="create", name=self.name, columns=columns, rows=rows, unicode11=unicode11)

    def show(self, data):
        """What the terminal shows for `data` written to it afresh."""
        self.host.request(op="reset", name=self.name)
        return self.write(data)

    def write(self, data):
        """What the terminal shows once `data` is written after what it has."""
        self.host.request(op="write", name=self.name, data=base64.b64encode(data).decode())
        return snapshot_of(self.host.request(op="screen", name=self.name))

    def resize(self, columns, rows):
        self.host.request(op="resize", name=self.name, columns=columns, rows=rows)

    def close(self):
        self.host.request(op="dispose", name=self.name)


class Driver:
    name = "xterm.js"

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        self.configuration = configuration
        self.unicode11 = configuration == "unicode11"
        self.host = Host()
        self.process = None
        self.pump = None
        self.terminal = None

    def term(self):
        return "xterm-256color"

    def start(self, command, environment, columns, rows, directory=None):
        self.terminal = self.host.new_name()
        self.host.request(op="create", name=self.terminal, columns=columns, rows=rows,
                          unicode11=self.unicode11)
        self.host.listeners[self.terminal] = self._answer
        self.process = terminals.PtyProcess(command, environment, columns, rows, directory)
        self.pump = terminals.Pump(self.process, self._show)
        self.pump.start()

    def _show(self, data):
        self.host.request(op="write", name=self.terminal, data=base64.b64encode(data).decode())

    def _answer(self, data):
        # The terminal's answers go to the program as typed keys do.
        self.process.write(data)

    def send(self, data):
        self.process.write(data)

    def screen(self):
        return snapshot_of(self.host.request(op="screen", name=self.terminal))

    def resize(self, columns, rows):
        self.host.request(op="resize", name=self.terminal, columns=columns, rows=rows)
        self.process.resize(columns, rows)

    def wait_until(self, ready, seconds, what):
        return terminals.wait_until(self.screen, ready, seconds, what)

    def ended(self):
        return self.process.ended()

    def output(self):
        return self.pump.output()

    def reference(self, columns, rows):
        return ReferenceTerminal(self.host, columns, rows, self.unicode11)

    def stop(self):
        if self.process:
            self.process.stop()
            self.pump.join(timeout=5)
        self.host.close()
