"""A private X display (Xvfb) with a private D-Bus session bus, and optionally the accessibility bus on it,
for starting programs as a desktop user would. Everything started here is ended by its process group."""
import os
import select
import signal
import subprocess
import tempfile
import time

# A session bus with no activatable services: nothing starts the accessibility bus behind our back, so
# "without accessibility" means what it says.
SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class StartError(RuntimeError):
    pass


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise StartError(f'timed out after {timeout} s waiting for {what}')


def end_group(process, grace=3.0):
    """Ends a process started in its own session, and whatever it started in its group."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(grace)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    except ProcessLookupError:
        pass


class Session:
    """with Session(accessibility=True) as session: session.env is the environment for programs on it."""

    def __init__(self, accessibility, screen_reader=False, screen='1280x1024x24'):
        self.accessibility = accessibility or screen_reader
        self.screen_reader = screen_reader
        self.screen = screen
        self.env = None
        self._processes = []
        self._folder = None

    def __enter__(self):
        self._folder = tempfile.mkdtemp(prefix='quillmere-realwin-')
        try:
            self.env = dict(os.environ, LANG='C.UTF-8', QT_QPA_PLATFORM='xcb')
            for name in ('QT_LINUX_ACCESSIBILITY_ALWAYS_ON', 'DBUS_SESSION_BUS_ADDRESS', 'WAYLAND_DISPLAY',
                         'AT_SPI_BUS_ADDRESS', 'QT_ACCESSIBILITY'):
                self.env.pop(name, None)
            self._start_display()
            self._start_session_bus()
            if self.accessibility:
                self._start_accessibility_bus()
            if self.screen_reader:
                self._start_screen_reader()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self._processes):
            end_group(process)
        self._processes.clear()
        if self._folder:
            subprocess.run(['rm', '-rf', self._folder], check=False)
            self._folder = None

    def _spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, start_new_session=True, **kwargs)
        self._processes.append(process)
        return process

    def _start_display(self):
        # Xvfb picks a free display number itself and writes it to the given descriptor.
        read_end, write_end = os.pipe()
        with open(os.path.join(self._folder, 'xvfb.log'), 'wb') as log:
            self._spawn(['Xvfb', '-displayfd', str(write_end), '-screen', '0', self.screen, '-nolisten', 'tcp'],
                        pass_fds=(write_end,), stdout=log, stderr=log)
        os.close(write_end)
        number = b''
        deadline = time.monotonic() + 10
        while not number.endswith(b'\n') and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise StartError('Xvfb did not start (is the xvfb package installed?)')
        self.env['DISPLAY'] = ':' + number.decode().strip()

    def _start_session_bus(self):
        config = os.path.join(self._folder, 'session.conf')
        with open(config, 'w') as file:
            file.write(SESSION_BUS_CONFIG.format(folder=self._folder))
        with open(os.path.join(self._folder, 'dbus.log'), 'wb') as log:
            daemon = self._spawn(['dbus-daemon', '--nofork', '--print-address=1', f'--config-file={config}'],
                                 stdout=subprocess.PIPE, stderr=log)
        address = daemon.stdout.readline().decode().strip()
        if not address:
            raise StartError('dbus-daemon did not start')
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address

    def _has_owner(self, name):
        reply = subprocess.run(['dbus-send', '--session', '--print-reply', '--dest=org.freedesktop.DBus',
                                '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', f'string:{name}'],
                               env=self.env, capture_output=True, text=True, check=False)
        return 'boolean true' in reply.stdout

    def _start_accessibility_bus(self):
        with open(os.path.join(self._folder, 'atspi.log'), 'wb') as log:
            self._spawn(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'], stdout=log, stderr=log)
        wait_until(lambda: self._has_owner('org.a11y.Bus'), 10, 'the accessibility bus')
        # Qt talks to the bus only when a screen reader has switched accessibility on, or when told to.
        self.env['QT_LINUX_ACCESSIBILITY_ALWAYS_ON'] = '1'

    def _start_screen_reader(self):
        reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'screen_reader.py')
        with open(os.path.join(self._folder, 'reader.log'), 'wb') as log:
            process = self._spawn(['/usr/bin/python3', reader], stdout=subprocess.PIPE, stderr=log)
        # Programs started later learn from the registry which events someone listens to.
        ready = select.select([process.stdout], [], [], 20)[0]
        if not ready or process.stdout.readline().strip() != b'ready':
            raise StartError('the stand-in screen reader did not start')
