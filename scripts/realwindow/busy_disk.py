"""What a key costs while the disk is busy: another process that writes large files and flushes them, again
and again, on the file system that holds the note; and when the key's write reaches the note's name."""
import os
import multiprocessing
import subprocess
import time

from realwindow.session import end_group

# The other process's file: large enough that each flush keeps the disk busy for a while.
BUSY_MEGABYTES = 256
# How often the note's name is looked at while a key's write is awaited.
POLL_SECONDS = 0.0002


class BusyDisk:
    """with BusyDisk(folder): another process keeps writing a large file in folder and flushing it."""

    def __init__(self, folder, busy=True):
        self.path = os.path.join(folder, 'busy-disk.bin')
        self.busy = busy
        self.process = None

    def __enter__(self):
        if self.busy:
            loop = (f'while :; do dd if=/dev/zero of="{self.path}" bs=1M count={BUSY_MEGABYTES} conv=fsync '
                    'status=none; done')
            self.process = subprocess.Popen(['sh', '-c', loop], start_new_session=True)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not self._under_way():
                time.sleep(0.05)
        return self

    def _under_way(self):
        """Half the file is written: the dirty pages and the flushes have begun."""
        return os.path.exists(self.path) and os.path.getsize(self.path) >= BUSY_MEGABYTES << 19

    def __exit__(self, *_):
        end_group(self.process)
        if os.path.exists(self.path):
            os.remove(self.path)


def stamp(path):
    try:
        status = os.stat(path)
    except FileNotFoundError:
        return None
    return status.st_ino, status.st_size, status.st_mtime_ns


class NoteWatch:
    """Tells when a note's name first holds other bytes after a key (our writes replace the note, so its inode,
    size or time changes). The looking is done by a process of its own: a thread of this one would wait for
    the interpreter while it reads the screen's drawings, and so see a write late exactly when it lands during
    the repaint."""

    def __init__(self):
        self.connection, theirs = multiprocessing.Pipe()
        self.process = multiprocessing.get_context('fork').Process(target=_look, args=(theirs,), daemon=True)
        self.process.start()

    def watch(self, path):
        """From now on: returns once the other process looks."""
        self.connection.send((path, stamp(path)))
        self.connection.recv()

    def changed_at(self, timeout=30):
        """The moment the note changed (time.monotonic(), the same clock in every process)."""
        if not self.connection.poll(timeout):
            raise TimeoutError(f'the note did not change within {timeout} s')
        return self.connection.recv()

    def close(self):
        self.process.kill()
        self.process.join()


def _look(connection):
    while True:
        path, before = connection.recv()
        connection.send('looking')
        while stamp(path) == before:
            time.sleep(POLL_SECONDS)
        connection.send(time.monotonic())


def small_note(folder, size=4096):
    """A note of about size bytes of Chinese lines, as the program writes it (mark, CR LF)."""
    line = '第{}行：一条短短的笔记 a short line\r\n'
    text, number = '', 0
    while len(text.encode()) < size:
        text += line.format(number)
        number += 1
    path = os.path.join(folder, 'note-4kb.txt')
    with open(path, 'wb') as file:
        file.write(b'\xef\xbb\xbf' + text.encode())
    return path
