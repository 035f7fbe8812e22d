"""Two Syncthing instances on this machine that keep two library folders in step: loopback only, nothing
announced, relayed or reported, each with its own home, and both ended by process group however the test ends.
Waits ask the REST API whether both sides are in sync instead of sleeping."""
import ctypes
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import threading
import time
import urllib.error
import urllib.request

from realwindow.session import StartError, end_group, wait_until

FOLDER_ID = 'library'
API_KEY = 'quillmere-sync-test-key'
# The folder marker Syncthing looks for before it touches a folder, and its own temporary files while it pulls.
MARKER = '.stfolder'
EVENT_KINDS = 'LocalIndexUpdated,ItemFinished'
SYNCTHING_TEMPORARY = re.compile(r'^\.syncthing\..*\.tmp$|^~syncthing~.*\.tmp$')

CONFIG = """<configuration version="36">
    <folder id="{folder_id}" label="library" path="{data}" type="sendreceive" rescanIntervalS="5"
            fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="{own_id}"></device>
        <device id="{peer_id}"></device>
        <minDiskFree unit="%">0</minDiskFree>
        <markerName>{marker}</markerName>
        <maxConflicts>-1</maxConflicts>
        <pullerPauseS>1</pullerPauseS>
    </folder>
    <device id="{own_id}" name="{own_name}" compression="metadata">
        <address>dynamic</address>
    </device>
    <device id="{peer_id}" name="{peer_name}" compression="metadata">
        <address>tcp://127.0.0.1:{peer_port}</address>
    </device>
    <gui enabled="true" tls="false">
        <address>127.0.0.1:{gui_port}</address>
        <apikey>{api_key}</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:{listen_port}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <stunKeepaliveStartS>0</stunKeepaliveStartS>
        <urAccepted>-1</urAccepted>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <crashReportingEnabled>false</crashReportingEnabled>
        <startBrowser>false</startBrowser>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <minHomeDiskFree unit="%">0</minHomeDiskFree>
        <setLowPriority>false</setLowPriority>
    </options>
</configuration>
"""


PR_SET_PDEATHSIG = 1


def end_with_the_test():
    """Run in a child before it starts: the kernel kills it should the test itself be killed outright (a
    timeout's SIGKILL), when no clean-up of ours can run."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class SyncError(RuntimeError):
    pass


def free_port():
    """A loopback port nobody listens on right now (the kernel's choice for a bound, closed socket)."""
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


class Peer:
    """One Syncthing instance: its home (keys, config, database, log) and the library folder it shares."""

    def __init__(self, name, home, data):
        self.name, self.home, self.data = name, home, data
        self.gui_port, self.listen_port = free_port(), free_port()
        self.process = None
        self.events = []  # (type, data) of every LocalIndexUpdated and ItemFinished seen
        self._events_stop = threading.Event()
        self._events_thread = None
        os.makedirs(home, exist_ok=True)
        os.makedirs(os.path.join(data, MARKER), exist_ok=True)
        generated = subprocess.run(['syncthing', 'generate', f'--home={home}', '--no-default-folder',
                                    '--skip-port-probing'], capture_output=True, text=True, check=False)
        found = re.search(r'Device ID:\s*([A-Z0-9-]{63})', generated.stdout + generated.stderr)
        if generated.returncode != 0 or not found:
            raise SyncError(f'syncthing generate failed for side {name}: {generated.stdout}{generated.stderr}')
        self.device_id = found.group(1)

    def write_config(self, peer):
        with open(os.path.join(self.home, 'config.xml'), 'w') as file:
            file.write(CONFIG.format(folder_id=FOLDER_ID, data=self.data, own_id=self.device_id, own_name=self.name,
                                     peer_id=peer.device_id, peer_name=peer.name, peer_port=peer.listen_port,
                                     gui_port=self.gui_port, api_key=API_KEY, listen_port=self.listen_port,
                                     marker=MARKER))

    def start(self):
        # STMONITORED tells Syncthing that a monitor process already watches it, so it starts none of its
        # own: the process started here is the one that serves, and it dies with the test.
        env = dict(os.environ, STNOUPGRADE='1', STNORESTART='1', STNODEFAULTFOLDER='1', STMONITORED='1',
                   HOME=self.home)
        with open(os.path.join(self.home, 'syncthing.log'), 'wb') as log:
            self.process = subprocess.Popen(['syncthing', 'serve', f'--home={self.home}', '--no-browser',
                                             '--no-restart', '--no-upgrade'],
                                            env=env, stdout=log, stderr=log, start_new_session=True,
                                            preexec_fn=end_with_the_test)

    def stop(self):
        self._events_stop.set()
        end_group(self.process)
        if self._events_thread:
            self._events_thread.join(5)

    def log_tail(self, lines=30):
        try:
            with open(os.path.join(self.home, 'syncthing.log'), errors='replace') as file:
                return ''.join(file.readlines()[-lines:])
        except OSError:
            return '(no log)'

    def rest(self, path, method='GET', timeout=10):
        request = urllib.request.Request(f'http://127.0.0.1:{self.gui_port}{path}', method=method,
                                         headers={'X-API-Key': API_KEY})
        with urllib.request.urlopen(request, timeout=timeout) as reply:
            body = reply.read()
        return json.loads(body) if body.strip() else None

    def answers(self):
        if self.process.poll() is not None:
            raise SyncError(f'Syncthing of side {self.name} ended with {self.process.returncode}:\n'
                            + self.log_tail())
        try:
            return self.rest('/rest/system/ping', timeout=2).get('ping') == 'pong'
        except (OSError, ValueError):
            return False

    def connected_to(self, peer):
        connections = self.rest('/rest/system/connections')['connections']
        return connections.get(peer.device_id, {}).get('connected', False)

    def scan(self):
        """Rescans the library now; returns when the scan has ended."""
        self.rest(f'/rest/db/scan?folder={FOLDER_ID}', method='POST', timeout=60)

    def settled_with(self, peer):
        """True when this side is idle, needs nothing, and knows that the peer has everything too."""
        status = self.rest(f'/rest/db/status?folder={FOLDER_ID}')
        if status['state'] != 'idle' or status['needTotalItems'] != 0 or status.get('pullErrors', 0):
            return False
        completion = self.rest(f'/rest/db/completion?folder={FOLDER_ID}&device={peer.device_id}')
        return completion['completion'] == 100 and completion['needItems'] == 0 and completion['needDeletes'] == 0

    def sequence(self):
        status = self.rest(f'/rest/db/status?folder={FOLDER_ID}')
        return status['sequence'], status['globalFiles'], status['globalBytes']

    def events_since(self, last, wait_s):
        return self.rest(f'/rest/events?events={EVENT_KINDS}&since={last}&timeout={wait_s}', timeout=wait_s + 10) or []

    def follow_events(self):
        """Records, on a thread, what this side announced (LocalIndexUpdated) and pulled (ItemFinished)."""
        # A filtered request gets a subscription of its own that holds only what comes after its first
        # request, so that request is made here, before this returns.
        first = self.events_since(0, 0)
        self.events += [(event['type'], event.get('data') or {}) for event in first]
        last = max((event['id'] for event in first), default=0)

        def loop():
            nonlocal last
            while not self._events_stop.is_set():
                try:
                    batch = self.events_since(last, 1)
                except (OSError, ValueError, http.client.HTTPException):
                    if self._events_stop.is_set() or self.process.poll() is not None:
                        return
                    time.sleep(0.2)
                    continue
                for event in batch:
                    last = max(last, event['id'])
                    self.events.append((event['type'], event.get('data') or {}))

        self._events_thread = threading.Thread(target=loop, daemon=True)
        self._events_thread.start()

    def announced_names(self):
        return {name for kind, data in self.events if kind == 'LocalIndexUpdated'
                for name in data.get('filenames') or []}

    def pulled_names(self):
        return {data.get('item') for kind, data in self.events
                if kind == 'ItemFinished' and data.get('type') == 'file' and data.get('action') == 'update'}


class SyncthingPair:
    """with SyncthingPair(work, data_a, data_b) as pair: both sides run and see each other."""

    def __init__(self, work, data_a, data_b):
        self.a = Peer('A', os.path.join(work, 'syncthing-a'), data_a)
        self.b = Peer('B', os.path.join(work, 'syncthing-b'), data_b)

    def __enter__(self):
        try:
            self.a.write_config(self.b)
            self.b.write_config(self.a)
            for peer in (self.a, self.b):
                peer.start()
            for peer in (self.a, self.b):
                wait_until(peer.answers, 60, f'the REST API of Syncthing side {peer.name}')
                peer.follow_events()  # before the sides meet, so the first exchange is seen too
            wait_until(lambda: self.a.connected_to(self.b) and self.b.connected_to(self.a), 60,
                       'the two Syncthing sides to connect')
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for peer in (self.a, self.b):
            peer.stop()

    def wait_in_sync(self, timeout=60):
        """Scans both folders now (so nothing waits for the watcher), then waits until each side needs nothing
        and knows the other needs nothing; checked twice over a rescan, so a late change is not missed."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for peer in (self.a, self.b):
                peer.scan()
            left = max(1.0, deadline - time.monotonic())
            try:
                wait_until(lambda: self.a.settled_with(self.b) and self.b.settled_with(self.a), left, 'sync')
            except StartError:
                break
            before = (self.a.sequence(), self.b.sequence())
            for peer in (self.a, self.b):
                peer.scan()
            if (self.a.sequence(), self.b.sequence()) == before and self.a.settled_with(self.b) \
                    and self.b.settled_with(self.a):
                return
        raise SyncError(f'the two sides were not in sync after {timeout} s\n--- side A log:\n{self.a.log_tail()}'
                        f'\n--- side B log:\n{self.b.log_tail()}')
