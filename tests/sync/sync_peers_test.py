#!/usr/bin/python3
"""Two copies of the program, each with its own library, kept in step by two Syncthing instances, edited with
real keys on one X display: what one side types must reach the other side's window, and nothing typed on either
side may be lost, even when both type into the same note at the same time.

usage: sync_peers_test.py PROGRAM      exit 0: passed, 1: a check failed, 77: syncthing is not installed"""
import os
import re
import shutil
import signal
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'scripts'))
sys.path.insert(0, HERE)

SKIPPED = 77  # the test's SKIP_RETURN_CODE
# The test ends itself, cleaning up every process, before CTest's TIMEOUT would kill it without that.
WHOLE_RUN_S = 200
SHOW_WITHIN_S = 3.0  # from the other side's bytes arriving on disk to the editor showing them
ARRIVE_WITHIN_S = 30.0  # from a key on one side to its note on the other side's disk

SEED_BOM = b'\xef\xbb\xbf'
SEED_NOTES = {
    'from_a.txt': 'seed line of from_a\n',
    'from_b.txt': 'seed line of from_b\n',
    'shared.txt': 'seed line of shared\n',
    'untouched.txt': 'seed line of untouched\n',
    'Work/plan.txt': 'seed line of plan\n',
}
# What a conflict leaves beside a note: our "(冲突副本 …)" copy, or Syncthing's ".sync-conflict-…" copy, of
# the note or of another copy.
CONFLICT_DECORATION = r'(?: \(冲突副本 \d{8}-\d{6}\)(?: ?\(?\d+\)?)?|\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7})'


def conflict_copy_of(relative):
    """The seeded note that relative is a conflict copy of, or None."""
    folder, name = os.path.split(relative)
    found = re.fullmatch(r'(.+?)(?:' + CONFLICT_DECORATION + r')+\.txt', name)
    if not found:
        return None
    original = os.path.join(folder, found.group(1) + '.txt')
    return original if original in SEED_NOTES else None


def library_paths(data):
    """Every file under data, relative, except Syncthing's own marker folder."""
    for folder, subfolders, names in os.walk(data):
        subfolders[:] = [name for name in subfolders if not (folder == data and name == '.stfolder')]
        for name in names:
            yield os.path.relpath(os.path.join(folder, name), data)


def library_files(data):
    files = {}
    for relative in library_paths(data):
        with open(os.path.join(data, relative), 'rb') as file:
            files[relative] = file.read()
    return files


def library_states(data):
    """Which file each name is and when it was last written: a rewrite of the same bytes changes these too."""
    states = {}
    for relative in library_paths(data):
        status = os.stat(os.path.join(data, relative))
        states[relative] = (status.st_ino, status.st_mtime_ns, status.st_size)
    return states


def is_hidden(relative):
    return any(part.startswith('.') for part in relative.split('/'))


class Checks:
    """Collects failed checks, each told as what was lost or wrong, so one run shows every fault."""

    def __init__(self):
        self.failures = []

    def fail(self, text):
        self.failures.append(text)
        print('FAIL:', text, flush=True)

    def passed(self, text):
        print('ok:', text, flush=True)


class Scenario:
    def __init__(self, work, executable, pair, session_env):
        from program_window import ProgramSide
        self.pair = pair
        self.checks = Checks()
        self.a = ProgramSide('A', os.path.join(work, 'side-a'), executable, session_env, 0)
        self.b = ProgramSide('B', os.path.join(work, 'side-b'), executable, session_env, 1280)
        # Every typed key is a marker of its own: one capital letter, found in no seeded text. A single key
        # cannot be split between the note and a conflict copy, so where it ended up is a plain yes or no.
        self.typed = {}  # marker -> (side, note, whether the editor showed it after the key)

    def type(self, side, note, marker):
        shown = side.type_at_end(marker)
        self.typed[marker] = (side.name, note, shown)
        return shown

    def one_side_types(self, writer, reader, note, markers):
        """Both have the note open; writer types, reader has no change of its own and must follow the disk."""
        writer.open_note(note)
        reader.open_note(note)
        for marker in markers:
            self.type(writer, note, marker)
        from program_window import note_text, wait_for, DriveError
        reader_path = os.path.join(reader.data, note)
        last = markers[-1]
        try:
            wait_for(lambda: last in note_text(reader_path), ARRIVE_WITHIN_S, f'{last} on disk of side {reader.name}')
        except DriveError:
            self.checks.fail(f'{last}, typed into {note} in program {writer.name}, never reached the disk of side '
                             f'{reader.name} (Syncthing did not carry it over within {ARRIVE_WITHIN_S:.0f} s)')
            return
        arrived = time.monotonic()
        try:
            wait_for(lambda: last in reader.editor_text(), SHOW_WITHIN_S, 'the change in the editor')
            self.checks.passed(f'program {reader.name} showed the change of {note} from side {writer.name} '
                               f'{time.monotonic() - arrived:.2f} s after it reached its disk')
        except DriveError:
            self.checks.fail(f'program {reader.name} still showed its old text of {note} {SHOW_WITHIN_S:.0f} s after '
                             f'side {writer.name}\'s change reached its disk; the editor holds '
                             f'{reader.editor_text()!r}, the disk {note_text(reader_path)!r}')

    def click_writes_nothing(self, side, note):
        """A click into the editor, no key: nothing may change on disk on either side."""
        self.pair.wait_in_sync()
        before = {peer: library_states(peer.data) for peer in (self.a, self.b)}
        side.click_editor()
        self.pair.wait_in_sync()
        changed = sorted({f'{name} (side {peer.name})' for peer, earlier in before.items()
                          for name, state in library_states(peer.data).items() | earlier.items()
                          if earlier.get(name) != library_states(peer.data).get(name)})
        if changed:
            self.checks.fail(f'a click into the editor of program {side.name} on {note}, with no key typed, '
                             f'wrote, replaced or made: {", ".join(changed)}')
        else:
            self.checks.passed(f'a click into the editor of program {side.name} wrote nothing')

    def both_type(self, note, markers_a, markers_b):
        """Both have the same note open and take turns typing into it, faster than Syncthing carries a change."""
        self.a.open_note(note)
        self.b.open_note(note)
        for marker_a, marker_b in zip(markers_a, markers_b):
            self.type(self.a, note, marker_a)
            self.type(self.b, note, marker_b)

    def run(self):
        for side in (self.a, self.b):
            side.start()
        for side in (self.a, self.b):
            side.attach()
        self.one_side_types(self.a, self.b, 'from_a.txt', 'PQ')
        self.click_writes_nothing(self.b, 'from_a.txt')
        self.one_side_types(self.b, self.a, 'from_b.txt', 'RS')
        self.both_type('shared.txt', 'ACEG', 'BDFH')
        self.pair.wait_in_sync()
        # Closing may write what a program still holds; that too must reach the other side.
        for side in (self.a, self.b):
            side.stop()
        self.pair.wait_in_sync()
        self.check_nothing_lost()
        self.check_no_hidden_files_travelled()
        return self.checks.failures

    def check_nothing_lost(self):
        files = {'A': library_files(self.a.data), 'B': library_files(self.b.data)}
        lost = {}  # marker -> the sides where it is in no file
        for side, listing in files.items():
            texts = '\n'.join(data.decode('utf-8', errors='replace') for name, data in listing.items()
                              if name.endswith('.txt') and not is_hidden(name))
            for marker in self.typed:
                if marker not in texts:
                    lost.setdefault(marker, []).append(side)
            for note, seed in SEED_NOTES.items():
                keepers = [name for name in listing if name == note or conflict_copy_of(name) == note]
                if not any(seed in listing[name].decode('utf-8', errors='replace') for name in keepers):
                    self.checks.fail(f'side {side} lost the seeded text of {note}: {seed.strip()!r} is in none of '
                                     f'{keepers or "no file at all"}')
            untouched = listing.get('untouched.txt')
            if untouched != SEED_BOM + SEED_NOTES['untouched.txt'].encode():
                self.checks.fail(f'side {side}: untouched.txt, which nobody opened, now holds {untouched!r}')
            for name in sorted(listing):
                if name in SEED_NOTES or conflict_copy_of(name) or is_hidden(name):
                    continue
                self.checks.fail(f'side {side} holds an unexpected file {name!r}')
        for marker, sides in lost.items():
            typist, note, shown = self.typed[marker]
            how = 'showed it' if shown else 'never showed it (the editor did not take the key)'
            self.checks.fail(f'the key {marker!r}, typed into {note} in program {typist}, which {how}, is in no '
                             f'note and no conflict copy on side {" and side ".join(sides)}')
        visible = {side: {name: data for name, data in listing.items() if not is_hidden(name)}
                   for side, listing in files.items()}
        if visible['A'] != visible['B']:
            differing = sorted(name for name in set(visible['A']) | set(visible['B'])
                               if visible['A'].get(name) != visible['B'].get(name))
            self.checks.fail('after sync the two libraries still differ in: ' + ', '.join(differing))
        conflicts = sorted(name for name in visible['A'] if conflict_copy_of(name))
        self.checks.passed(f'conflict copies on both sides: {conflicts or "none"}')

    def check_no_hidden_files_travelled(self):
        from syncthing_pair import MARKER, SYNCTHING_TEMPORARY
        for peer in (self.pair.a, self.pair.b):
            travelled = {name for name in peer.announced_names() | peer.pulled_names()
                         if is_hidden(name) and not name.startswith(MARKER)
                         and not SYNCTHING_TEMPORARY.match(os.path.basename(name))}
            for name in sorted(travelled):
                self.checks.fail(f'the hidden file {name!r} travelled through Syncthing of side {peer.name}: '
                                 f'the program\'s own files must never reach the other library')


def seed_library(data):
    for name, text in SEED_NOTES.items():
        path = os.path.join(data, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as file:
            file.write(SEED_BOM + text.encode())


class Interrupted(BaseException):  # not caught by the waits that retry on errors
    pass


def interrupt(signal_number, _frame):
    raise Interrupted(f'ended by signal {signal.Signals(signal_number).name} (the whole run is bounded to '
                      f'{WHOLE_RUN_S} s)')


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not shutil.which('syncthing'):
        print('skipped: syncthing is not installed', flush=True)
        return SKIPPED
    executable = os.path.abspath(sys.argv[1])
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGALRM):
        signal.signal(number, interrupt)
    signal.alarm(WHOLE_RUN_S)
    from realwindow.session import Session
    from syncthing_pair import SyncthingPair
    work = tempfile.mkdtemp(prefix='quillmere-sync-')
    scenario = None
    try:
        for side in ('side-a', 'side-b'):
            os.makedirs(os.path.join(work, side, 'Data'))
        seed_library(os.path.join(work, 'side-a', 'Data'))
        with Session(accessibility=True, screen='2560x1024x24') as session:
            os.environ.update(session.env)  # pyatspi finds the accessibility bus through these on import
            with SyncthingPair(work, os.path.join(work, 'side-a', 'Data'),
                               os.path.join(work, 'side-b', 'Data')) as pair:
                pair.wait_in_sync()
                scenario = Scenario(work, executable, pair, session.env)
                try:
                    failures = scenario.run()
                finally:
                    scenario.a.stop()
                    scenario.b.stop()
    except Exception:
        traceback.print_exc()
        print(f'the test could not run to its end; its folder is kept: {work}', file=sys.stderr)
        return 1
    if failures:
        print(f'{len(failures)} check(s) failed; the libraries are kept in {work}', flush=True)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print('passed', flush=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
