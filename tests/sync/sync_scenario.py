"""What the two sides do and what is checked afterwards. Imported once the accessibility bus is in the
environment: the program driver talks to it from its first import."""
import os
import time

from library_names import conflict_copy_of, is_conflict_of_hidden, is_hidden, library_files, library_states
from program_window import DriveError, ProgramSide, note_text, wait_for
from syncthing_pair import MARKER, SYNCTHING_TEMPORARY

SHOW_WITHIN_S = 3.0  # from the other side's bytes arriving on disk to the window showing them
ARRIVE_WITHIN_S = 30.0  # from a key on one side to its note on the other side's disk

SEED_BOM = b'\xef\xbb\xbf'
SEED_NOTES = {
    'from_a.txt': 'seed line of from_a\n',
    'from_b.txt': 'seed line of from_b\n',
    'shared.txt': 'seed line of shared\n',
    'untouched.txt': 'seed line of untouched\n',
    'Work/plan.txt': 'seed line of plan\n',
}
UNOPENED_NOTES = ('untouched.txt', 'Work/plan.txt')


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
    """Side A on the left half of the screen, side B on the right; the library starts as SEED_NOTES."""

    def __init__(self, work, executable, pair, session_env):
        self.pair = pair
        self.checks = Checks()
        self.a = ProgramSide('A', os.path.join(work, 'side-a'), executable, session_env, 0)
        self.b = ProgramSide('B', os.path.join(work, 'side-b'), executable, session_env, 1280)
        self.sides = (self.a, self.b)
        # Every typed key is a marker of its own: one capital letter, found in no seeded text. A single key
        # cannot be split between the note and a conflict copy, so where it ended up is a plain yes or no.
        self.typed = {}  # marker -> (side, note, whether the editor showed it after the key)

    def run(self):
        for side in self.sides:
            side.start()
        for side in self.sides:
            side.attach()
        self.one_side_types(self.a, self.b, 'from_a.txt', 'PQ')
        self.click_writes_nothing(self.b, 'from_a.txt')
        self.one_side_types(self.b, self.a, 'from_b.txt', 'RS')
        self.both_type('shared.txt', 'ACEG', 'BDFH')
        self.pair.wait_in_sync()
        for side in self.sides:
            self.check_tree_follows_disk(side)
        # Closing may write what a program still holds; that too must reach the other side.
        self.stop()
        self.pair.wait_in_sync()
        files = {side.name: library_files(side.data, MARKER) for side in self.sides}
        self.check_typed_keys_kept(files)
        self.check_seeded_text_kept(files)
        self.check_names(files)
        self.check_hidden_files_stayed_home()
        return self.checks.failures

    def stop(self):
        for side in self.sides:
            side.stop()

    def type(self, side, note, marker):
        shown = side.type_at_end(marker)
        self.typed[marker] = (side.name, note, shown)

    def one_side_types(self, writer, reader, note, markers):
        """Both have the note open; writer types, reader has no change of its own and must follow the disk."""
        writer.open_note(note)
        reader.open_note(note)
        for marker in markers:
            self.type(writer, note, marker)
        reader_path = os.path.join(reader.data, note)
        last = markers[-1]
        try:
            wait_for(lambda: last in note_text(reader_path), ARRIVE_WITHIN_S,
                     f'{last} on the disk of side {reader.name}')
        except DriveError:
            self.checks.fail(f'{last!r}, typed into {note} in program {writer.name}, never reached the disk of side '
                             f'{reader.name} (Syncthing did not carry it over within {ARRIVE_WITHIN_S:.0f} s)')
            return
        arrived = time.monotonic()
        try:
            wait_for(lambda: last in reader.editor_text(), SHOW_WITHIN_S, 'the change in the editor')
            self.checks.passed(f'program {reader.name} showed side {writer.name}\'s change of {note} '
                               f'{time.monotonic() - arrived:.2f} s after it reached its disk')
        except DriveError:
            self.checks.fail(f'program {reader.name} still showed its old text of {note} {SHOW_WITHIN_S:.0f} s after '
                             f'side {writer.name}\'s change reached its disk: the editor holds '
                             f'{reader.editor_text()!r}, the disk {note_text(reader_path)!r}')

    def click_writes_nothing(self, side, note):
        """A click into the editor, no key: no file may be written, replaced or made on either side."""
        self.pair.wait_in_sync()
        before = {other.name: library_states(other.data, MARKER) for other in self.sides}
        side.click_editor()
        self.pair.wait_in_sync()
        after = {other.name: library_states(other.data, MARKER) for other in self.sides}
        changed = sorted(f'{name} (side {where})' for where in before
                         for name in before[where].keys() | after[where].keys()
                         if before[where].get(name) != after[where].get(name))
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

    def check_tree_follows_disk(self, side):
        """Every folder and note on the side's disk is a row, and no row names what is gone (Work stays
        closed, so only the top level is compared)."""
        def expected():
            return {name for name in os.listdir(side.data) if not is_hidden(name)
                    and (name.endswith('.txt') or os.path.isdir(os.path.join(side.data, name)))}
        try:
            wait_for(lambda: side.row_names() == expected(), SHOW_WITHIN_S, 'the tree to match the disk')
            self.checks.passed(f'the tree of program {side.name} lists what its library holds')
        except DriveError:
            rows, disk = side.row_names(), expected()
            self.checks.fail(f'the tree of program {side.name} did not follow its library within '
                             f'{SHOW_WITHIN_S:.0f} s: missing rows {sorted(disk - rows)}, rows of nothing on disk '
                             f'{sorted(rows - disk)}')

    def check_typed_keys_kept(self, files):
        lost = {}  # marker -> the sides where it is in no note
        for side, listing in files.items():
            texts = '\n'.join(data.decode('utf-8', errors='replace') for name, data in listing.items()
                              if name.endswith('.txt') and not is_hidden(name))
            for marker in self.typed:
                if marker not in texts:
                    lost.setdefault(marker, []).append(side)
        for marker, sides in lost.items():
            typist, note, shown = self.typed[marker]
            how = 'showed it' if shown else 'never showed it (the editor did not take the key)'
            self.checks.fail(f'the key {marker!r}, typed into {note} in program {typist}, which {how}, is in no '
                             f'note and no conflict copy on side {" and side ".join(sides)}')
        if not lost:
            self.checks.passed(f'all {len(self.typed)} typed keys are in a note or conflict copy on both sides')

    def check_seeded_text_kept(self, files):
        for side, listing in files.items():
            for note, seed in SEED_NOTES.items():
                keepers = [name for name in listing if name == note or conflict_copy_of(name, SEED_NOTES) == note]
                if not any(seed in listing[name].decode('utf-8', errors='replace') for name in keepers):
                    self.checks.fail(f'side {side} lost the first text of {note}: {seed.strip()!r} is in none of '
                                     f'{keepers or "no file at all"}')
            for note in UNOPENED_NOTES:
                if listing.get(note) != SEED_BOM + SEED_NOTES[note].encode():
                    self.checks.fail(f'side {side}: {note}, which nobody opened, now holds {listing.get(note)!r}')

    def check_names(self, files):
        """Only the notes and their conflict copies, and the same on both sides."""
        for side, listing in files.items():
            for name in sorted(listing):
                if is_conflict_of_hidden(name):
                    self.checks.fail(f'side {side} holds {name!r}: Syncthing\'s conflict copy of a hidden file that '
                                     f'both sides wrote')
                elif not (name in SEED_NOTES or conflict_copy_of(name, SEED_NOTES) or is_hidden(name)):
                    self.checks.fail(f'side {side} holds an unexpected file {name!r}')
        visible = {side: {name: data for name, data in listing.items() if not is_hidden(name)}
                   for side, listing in files.items()}
        differing = sorted(name for name in visible['A'].keys() | visible['B'].keys()
                           if visible['A'].get(name) != visible['B'].get(name))
        if differing:
            self.checks.fail('after sync the two libraries still differ in: ' + ', '.join(differing))
        print('conflict copies:', sorted(name for name in visible['A'] if conflict_copy_of(name, SEED_NOTES))
              or 'none', flush=True)

    def check_hidden_files_stayed_home(self):
        """A hidden file of one program's (its lock, a temporary file) must not end up in the other library."""
        for side, peer in ((self.a, self.pair.a), (self.b, self.pair.b)):
            pulled = {name for name in peer.pulled_names() if is_hidden(name) and not is_syncthing_own(name)}
            for name in sorted(pulled):
                if os.path.lexists(os.path.join(side.data, name)):
                    self.checks.fail(f'the hidden file {name!r} of the other side was copied into the library of '
                                     f'side {side.name} by Syncthing and is still there')
                else:
                    print(f'note: the hidden file {name!r} passed through Syncthing into side {side.name} and '
                          f'is gone again', flush=True)
            announced = {name for name in peer.announced_names() - pulled
                         if is_hidden(name) and not is_syncthing_own(name)}
            for name in sorted(announced):
                print(f'note: Syncthing of side {side.name} offered its hidden file {name!r} to the other side',
                      flush=True)


def is_syncthing_own(relative):
    return relative.split('/')[0] == MARKER or SYNCTHING_TEMPORARY.match(os.path.basename(relative))


def seed_library(data):
    for name, text in SEED_NOTES.items():
        path = os.path.join(data, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as file:
            file.write(SEED_BOM + text.encode())
