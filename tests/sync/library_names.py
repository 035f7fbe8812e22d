"""What may stand in a library that a sync tool shares: the notes, the copies a conflict leaves beside a note
(the program's "(冲突副本 …)" copies and Syncthing's ".sync-conflict-…" copies, of a note or of another copy),
and hidden files; and reading a library's files as they are on disk."""
import os
import re

CONFLICT_DECORATION = (r'(?: \(冲突副本 \d{8}-\d{6}\)(?: ?\(?\d+\)?)?'
                       r'|\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7})')
SYNCTHING_CONFLICT = '.sync-conflict-'


def conflict_copy_of(relative, notes):
    """The note among notes (relative paths) that relative is a conflict copy of, in the same folder; else None."""
    folder, name = os.path.split(relative)
    found = re.fullmatch(r'(.+?)(?:' + CONFLICT_DECORATION + r')+\.txt', name)
    if not found:
        return None
    original = os.path.join(folder, found.group(1) + '.txt')
    return original if original in notes else None


def is_hidden(relative):
    return any(part.startswith('.') for part in relative.split('/'))


def is_conflict_of_hidden(relative):
    """A conflict copy that Syncthing made of a hidden file: two sides wrote a file of that name."""
    return is_hidden(relative) and SYNCTHING_CONFLICT in os.path.basename(relative)


def library_paths(data, marker):
    """Every file under data, relative, except those in Syncthing's marker folder."""
    for folder, subfolders, names in os.walk(data):
        subfolders[:] = [name for name in subfolders if not (folder == data and name == marker)]
        for name in names:
            yield os.path.relpath(os.path.join(folder, name), data)


def library_files(data, marker):
    files = {}
    for relative in library_paths(data, marker):
        with open(os.path.join(data, relative), 'rb') as file:
            files[relative] = file.read()
    return files


def library_states(data, marker):
    """Which file each name is and when it was last written: a rewrite of the same bytes changes these too."""
    states = {}
    for relative in library_paths(data, marker):
        status = os.stat(os.path.join(data, relative))
        states[relative] = (status.st_ino, status.st_mtime_ns, status.st_size)
    return states
