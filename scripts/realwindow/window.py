"""One program started on a session, in a folder of its own with its library beside it, and what its window
looks like: where the note rows, the editor's text area and its scroll bar are, found from the pixels."""
import os
import shutil
import subprocess
import tempfile
import time

from realwindow.pixels import Layout
from realwindow.screen import AreaWatch
from realwindow.session import end_group

TICKS = os.sysconf('SC_CLK_TCK')


class ProgramFolder:
    """A copy of the program with Data/ beside it: a link to an existing library, or copies of notes (typing
    autosaves, so the benchmark data itself is never typed into). The program finds its library beside its
    resolved executable, hence a copy rather than a link."""

    def __init__(self, executable, library=None, notes=()):
        self.path = tempfile.mkdtemp(prefix='quillmere-program-')
        self.executable = os.path.join(self.path, 'quillmere')
        shutil.copy2(executable, self.executable)
        data = os.path.join(self.path, 'Data')
        if library:
            os.symlink(library.rstrip('/'), data)
        else:
            os.mkdir(data)
            for note in notes:
                shutil.copyfile(note, os.path.join(data, os.path.basename(note)))
        self.notes = [os.path.join(data, os.path.basename(note)) for note in notes]

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def start(argv, env):
    """Starts a program in its own process group with a private runtime folder (its single-instance lock)."""
    runtime = tempfile.mkdtemp(prefix='quillmere-runtime-')
    os.chmod(runtime, 0o700)
    process = subprocess.Popen(argv, env=dict(env, XDG_RUNTIME_DIR=runtime), start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.runtime = runtime
    return process


def stop(process):
    end_group(process)
    shutil.rmtree(process.runtime, ignore_errors=True)


def processor_seconds(process):
    with open(f'/proc/{process.pid}/stat') as file:
        fields = file.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def wait_idle(process, quiet=0.3, timeout=120):
    """Waits until the program has used no processor time (to the clock tick) for quiet seconds."""
    deadline = time.monotonic() + timeout
    last = processor_seconds(process)
    since = time.monotonic()
    while time.monotonic() - since < quiet:
        if time.monotonic() > deadline:
            raise TimeoutError(f'the program stayed busy for {timeout} s')
        if process.poll() is not None:
            raise RuntimeError('the program ended')
        time.sleep(0.05)
        now = processor_seconds(process)
        if now != last:
            last, since = now, time.monotonic()


class Window:
    """A running program whose window has painted, with the means to wait until it is still."""

    def __init__(self, screen, process):
        self.screen, self.process = screen, process
        self.rect = screen.largest_window()
        self.layout = None
        self.watch = None

    def find_layout(self):
        self.layout = Layout(self.screen.rows(self.rect), self.rect)
        self.watch = AreaWatch(self.screen, self.layout.editor)

    def be_still(self):
        """Waits until the program is idle and its editor shows the same text for a while."""
        wait_idle(self.process)
        self.screen.settle(ignore=lambda paint: not self.watch.changes_text(paint))
        self.watch = AreaWatch(self.screen, self.layout.editor)

    def time_until_text_changes(self, act, timeout=60):
        """Seconds from act() to the first drawing that changes the editor's text."""
        self.screen.drain()
        begun = time.monotonic()
        act()
        for paint in self.screen.paints_until(begun + timeout):
            if self.watch.changes_text(paint):
                return paint.when - begun
        raise TimeoutError(f'the editor did not change within {timeout} s')

    def time_until_text_settles(self, act, timeout=120):
        """Seconds from act() to the last drawing that changed the editor's text before the program went
        idle: when the user sees the final text."""
        return self.time_until_text_shown_and_settled(act, timeout)[1]

    def time_until_text_shown_and_settled(self, act, timeout=120):
        """Seconds from act() to the first and to the last drawing that changed the editor's text before the
        program went idle."""
        self.screen.drain()
        begun = time.monotonic()
        act()
        first, last = changes_until_idle(self.screen, self.watch, self.process, timeout)
        return first - begun, last - begun


def changes_until_idle(screen, watch, process, timeout=120):
    """When the first and the last drawing that changed the watched area arrived (time.monotonic()), waiting
    until the process has gone idle with nothing changed for a while."""
    first = last = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        used = processor_seconds(process)
        changed = False
        for paint in screen.paints_until(time.monotonic() + 0.4):
            if watch.changes_text(paint):
                first, last, changed = first or paint.when, paint.when, True
        if last is not None and not changed and processor_seconds(process) == used:
            return first, last
    raise TimeoutError(f'the screen did not settle within {timeout} s')
