"""One copy of the program with its own library, driven as a user would: rows found over AT-SPI and clicked,
keys typed through XTEST into the window under the pointer. The AT-SPI bus must already be in os.environ."""
import os
import shutil
import subprocess
import time

import pyatspi

from realwindow.session import end_group
from syncthing_pair import end_with_the_test

EDITOR_NAME = '笔记编辑区'  # the editor's accessible name
TREE_NAME = '目录树'
STATUS_BAR_NAME = '状态栏'


class DriveError(RuntimeError):
    pass


def wait_for(condition, timeout, what, interval=0.05):
    """Polls condition until it gives something true; AT-SPI objects may vanish mid-call, which counts as no."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = condition()
            if result:
                return result
        except Exception:  # a stale accessible object raises; try again
            pass
        if time.monotonic() > deadline:
            raise DriveError(f'timed out after {timeout} s waiting for {what}')
        time.sleep(interval)


def walk(node, depth=0):
    yield node
    if depth < 30:
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None:
                yield from walk(child, depth + 1)


def find(root, role, name):
    for node in walk(root):
        try:
            if node.getRoleName() == role and node.name == name:
                return node
        except Exception:
            continue
    return None


def centre(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def note_text(path):
    """A note's text as the editor shows it: UTF-8 without the byte-order mark."""
    with open(path, 'rb') as file:
        data = file.read()
    return data.removeprefix(b'\xef\xbb\xbf').decode('utf-8', errors='replace')


class ProgramSide:
    """The program in folder/ with folder/Data/ beside it, its window moved to x on the shared screen."""

    def __init__(self, name, folder, executable, env, x):
        self.name, self.folder, self.env, self.x = name, folder, env, x
        self.data = os.path.join(folder, 'Data')
        self.executable = os.path.join(folder, 'quillmere')
        # The program finds its library beside its resolved executable, so a link to the binary would not do.
        try:
            os.link(executable, self.executable)
        except OSError:
            shutil.copy2(executable, self.executable)
        # Its own runtime folder, so its single-instance lock is its own; beside the program folder, so the
        # test's one folder holds everything it made.
        self.runtime = folder + '-runtime'
        os.mkdir(self.runtime, 0o700)
        self.process = None
        self.app = None

    def start(self):
        env = dict(self.env, XDG_RUNTIME_DIR=self.runtime)
        if 'ASAN_OPTIONS' in env:
            # A build with AddressSanitizer: xkbcommon, which Qt's X connection uses, gives strndup a bounded name
            # with no NUL after it. That is valid C, but strict string checks take it for an overflow and end
            # the program before its window opens.
            env['ASAN_OPTIONS'] += ':strict_string_checks=0'
        with open(os.path.join(self.folder, 'program.log'), 'wb') as log:
            self.process = subprocess.Popen([self.executable], env=env,
                                            cwd=self.folder, stdout=log, stderr=log, start_new_session=True,
                                            preexec_fn=end_with_the_test)

    def stop(self):
        """Ends the program as a session's end would (SIGTERM, a kill after a grace time)."""
        running = self.process is not None and self.process.poll() is None
        end_group(self.process)
        shutil.rmtree(self.runtime, ignore_errors=True)
        if running and self.process.returncode != 0:
            print(f'note: program {self.name} ended with {self.process.returncode} when told to end; the end of '
                  f'its output:\n{self.log_tail()}', flush=True)

    def log_tail(self, lines=20):
        with open(os.path.join(self.folder, 'program.log'), errors='replace') as file:
            return ''.join(file.readlines()[-lines:])

    def attach(self):
        """Waits for the window on the accessibility bus and on X, then moves it to its own part of the screen."""
        def application():
            self.check_running()
            desktop = pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            return None
        self.app = wait_for(application, 30, f'program {self.name} on the accessibility bus')
        window = wait_for(lambda: self.xdotool('search', '--onlyvisible', '--pid', str(self.process.pid)).split(),
                          30, f'the window of program {self.name}')[0]
        self.xdotool('windowmove', '--sync', window, str(self.x), '0')
        self.tree = wait_for(lambda: find(self.app, 'tree', TREE_NAME), 30, f'the tree of program {self.name}')
        self.editor = wait_for(lambda: find(self.app, 'text', EDITOR_NAME), 30, f'the editor of program {self.name}')
        wait_for(lambda: centre(self.tree)[0] >= self.x, 10, f'the window of program {self.name} to move')

    def check_running(self):
        if self.process.poll() is not None:
            raise DriveError(f'program {self.name} ended with {self.process.returncode}')

    def xdotool(self, *args):
        done = subprocess.run(['xdotool', *args], env=self.env, capture_output=True, text=True, check=False)
        if done.returncode != 0 and args[0] != 'search':
            raise DriveError(f'xdotool {" ".join(args)} failed: {done.stderr.strip()}')
        return done.stdout

    def open_boxes(self):
        boxes = []
        for index in range(self.app.childCount):
            window = self.app.getChildAtIndex(index)
            if window is not None and window.getRoleName() in ('alert', 'dialog') \
                    and window.getState().contains(pyatspi.STATE_SHOWING):
                boxes.append(window)
        return boxes

    def dismiss_boxes(self):
        """Reads and closes, with a real click on its first button, each message box the program shows, as a user
        would before going on. Returns the texts."""
        texts = []
        for _ in range(5):
            boxes = self.open_boxes()
            if not boxes:
                break
            box = boxes[0]
            text = ' '.join(node.name for node in walk(box) if node.getRoleName() == 'label' and node.name)
            texts.append(text)
            button = next(node for node in walk(box) if node.getRoleName() == 'push button')
            x, y = centre(button)
            self.xdotool('mousemove', str(x), str(y), 'click', '1')
            print(f'program {self.name} showed the box: {text}', flush=True)
            wait_for(lambda: len(self.open_boxes()) < len(boxes), 5,
                     f'the box {text!r} of program {self.name} to close')
        return texts

    def row_names(self):
        """The names of the tree's rows as shown (those of closed folders are not shown)."""
        return {node.name for node in walk(self.tree) if node.getRoleName() == 'table cell'}

    def editor_text(self):
        return self.editor.queryText().getText(0, -1)

    def status_texts(self):
        bar = find(self.app, 'status bar', STATUS_BAR_NAME)
        return [node.name for node in walk(bar) if node.getRoleName() == 'label'] if bar else []

    def shows_note(self, name):
        """The status bar names the note and the editor holds its text as it is on disk now."""
        path = os.path.join(self.data, name)
        return path in self.status_texts() and self.editor_text() == note_text(path)

    def open_note(self, name):
        """Clicks the note's row, as a user opens a note, and waits until the window shows that note. The click
        is made again should the row have moved under the pointer (the tree may follow a change on disk)."""
        for _ in range(3):
            self.check_running()
            self.dismiss_boxes()
            row = wait_for(lambda: find(self.tree, 'table cell', name), 10, f'row {name!r} in program {self.name}')
            x, y = centre(row)
            self.xdotool('mousemove', str(x), str(y), 'click', '1')
            try:
                wait_for(lambda: self.shows_note(name), 5, 'the note')
                return
            except DriveError:
                pass
        raise DriveError(f'program {self.name} did not show {name} after three clicks on its row; the status bar '
                         f'shows {self.status_texts()}, the editor {self.editor_text()!r}')

    def click_editor(self):
        """A plain click into the editor's text area, with the caret then put at the end of the text."""
        self.check_running()
        self.dismiss_boxes()
        x, y = centre(self.editor)
        self.xdotool('mousemove', str(x), str(y), 'click', '1', 'key', 'ctrl+End')

    def type_at_end(self, word):
        """Types ' word' at the end of the text with real keys; True once the editor shows it, False when the
        editor did not take it (the keys were refused)."""
        self.click_editor()
        self.xdotool('type', '--delay', '20', ' ' + word)
        try:
            wait_for(lambda: word in self.editor_text(), 3, f'{word} in the editor of program {self.name}')
            return True
        except DriveError:
            return False
