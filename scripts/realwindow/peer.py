"""Kate, a peer editor, measured beside the program in the same session, run by run, on the same notes and the
same acts: keys at the start, in the middle and at the end (the first key at each place and the later ones),
Ctrl+End in a freshly opened note and a key right after it, memory after 20 keys, and opening the note.
Kate gets a private home with its settings written beforehand (no session, no remembered caret, no completion
pop-ups over the text) and types into copies of the notes, whose swap files are removed after each run."""
import os
import shutil
import statistics
import tempfile
import time

from realwindow.pixels import PeerLayout, Rect
from realwindow.screen import AreaWatch
from realwindow.window import ProgramFolder, Window, changes_until_idle, start, stop, wait_idle

KATE = '/usr/bin/kate'

# Keys typed before memory is read, counting the timed ones.
KEYS_BEFORE_MEMORY = 20

# A drawing at least this big in both directions is a window's first frame, not a widget's update.
FIRST_FRAME = 200

# Kate's own defaults but for what would put something other than the note's text in front of the measure:
# the last session or a session chooser, a caret restored where the last run left it, completion pop-ups.
KATERC = """[General]
Startup Session=new
Save Meta Infos=false

[KTextEditor View]
Auto Completion=false
"""


class KateHome:
    """A private home and XDG folders for Kate, with its settings, and copies of the notes to type into."""

    def __init__(self, notes, window):
        self.path = tempfile.mkdtemp(prefix='quillmere-kate-home-')
        self.config = os.path.join(self.path, 'config')
        os.mkdir(self.config)
        with open(os.path.join(self.config, 'katerc'), 'w') as file:
            file.write(KATERC)
        self.window = window
        self.notes = os.path.join(self.path, 'notes')
        os.mkdir(self.notes)
        self.copies = {}
        for size, note in notes.items():
            self.copies[size] = os.path.join(self.notes, os.path.basename(note))
            shutil.copyfile(note, self.copies[size])

    def env(self, env):
        return dict(env, HOME=self.path, XDG_CONFIG_HOME=self.config,
                    XDG_DATA_HOME=os.path.join(self.path, 'data'), XDG_CACHE_HOME=os.path.join(self.path, 'cache'))

    def argv(self, *files):
        return [KATE, '-n', '-qwindowgeometry', f'+{self.window.x}+{self.window.y}', *files]

    def remove_swap_files(self):
        """Kate keeps the unsaved keys in a swap file beside the note and offers to recover them at the next
        open: each run starts from the note alone."""
        for name in os.listdir(self.notes):
            if name.endswith('.kate-swp'):
                os.remove(os.path.join(self.notes, name))

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class KateWindow(Window):
    def find_layout(self):
        self.layout = PeerLayout(self.screen.rows(self.rect), self.rect)
        self.watch = AreaWatch(self.screen, self.layout.editor)


class Figures:
    """Samples for each figure of each program, printed side by side."""

    def __init__(self):
        self.samples = {}

    def add(self, program, figure, value):
        self.samples.setdefault(figure, {}).setdefault(program, []).append(value)

    def print_table(self, title, unit, scale, figures=None):
        print(f'\n{title}')
        names = [name for name in self.samples if figures is None or name in figures]
        width = max([36] + [len(name) for name in names])
        print(f'{"figure":<{width}} {"Quillmere":>26} {"Kate":>26} {"ratio":>7}')
        for name in names:
            by_program = self.samples[name]
            cells = [self.cell(by_program.get(program), unit, scale) for program in ('Quillmere', 'Kate')]
            ratio = ''
            if by_program.get('Quillmere') and by_program.get('Kate'):
                ratio = f'{statistics.median(by_program["Quillmere"]) / statistics.median(by_program["Kate"]):.2f}×'
            print(f'{name:<{width}} {cells[0]:>26} {cells[1]:>26} {ratio:>7}')
        print('(median and range over the runs; ratio: Quillmere / Kate)', flush=True)

    @staticmethod
    def cell(samples, unit, scale):
        if not samples:
            return '–'
        median = scale * statistics.median(samples)
        return f'{median:.1f}{unit} ({scale * min(samples):.1f}–{scale * max(samples):.1f})'


def memory(process):
    """(VmRSS, VmHWM) of the process in bytes."""
    found = {}
    with open(f'/proc/{process.pid}/status') as file:
        for line in file:
            name, _, value = line.partition(':')
            if name in ('VmRSS', 'VmHWM'):
                found[name] = int(value.split()[0]) * 1024
    return found['VmRSS'], found['VmHWM']


class Driver:
    """Drives one program through the same acts as the other, recording its figures under its name."""

    def __init__(self, name, screen, figures, keys):
        self.name, self.screen, self.figures, self.keys = name, screen, figures, keys
        self.typed = 0

    def add(self, figure, value):
        self.figures.add(self.name, figure, value)

    def key(self, window, figure):
        self.add(figure, window.time_until_text_changes(lambda: self.screen.key('x')))
        self.typed += 1
        window.be_still()

    def type_at(self, window, place, size):
        self.key(window, f'{size} MB: first key {place}')
        for _ in range(self.keys - 1):
            self.key(window, f'{size} MB: later keys {place}')

    def caret_to_start(self, window):
        """A click in the text gives it the focus; Ctrl+Home then puts the caret at the start."""
        self.screen.click(*window.layout.text_point)
        window.be_still()
        self.screen.key('Control_L', 'Home')
        window.be_still()

    def to_middle(self, window):
        """A middle click halfway down the scroll bar jumps there; a click in the text puts the caret there."""
        layout = window.layout
        self.screen.click(layout.scroll_bar_x, layout.editor.y + layout.editor.height // 2, button=2)
        window.be_still()
        self.screen.click(*layout.text_point)
        window.be_still()

    def measure(self, size, note):
        """One run: open the note; Ctrl+End; keys at the end, the start and the middle; memory. Then a fresh
        open for a key right after Ctrl+End."""
        window = self.open(size, note)
        self.typed = 0
        try:
            self.caret_to_start(window)
            first, last = window.time_until_text_shown_and_settled(lambda: self.screen.key('Control_L', 'End'))
            self.add(f'{size} MB: Ctrl+End, first paint', first)
            self.add(f'{size} MB: Ctrl+End, settled', last)
            window.be_still()
            self.type_at(window, 'at the end', size)
            self.screen.key('Control_L', 'Home')
            window.be_still()
            self.type_at(window, 'at the start', size)
            self.to_middle(window)
            self.type_at(window, 'in the middle', size)
            while self.typed < KEYS_BEFORE_MEMORY:
                self.screen.key('x')
                self.typed += 1
                window.be_still()
            rss, hwm = memory(window.process)
            self.add(f'{size} MB: VmRSS after {KEYS_BEFORE_MEMORY} keys', rss)
            self.add(f'{size} MB: VmHWM after {KEYS_BEFORE_MEMORY} keys', hwm)
        finally:
            self.close(window)
        window = self.open(size, note, timed=False)
        try:
            self.caret_to_start(window)
            window.time_until_text_changes(lambda: self.screen.key('Control_L', 'End'))
            self.add(f'{size} MB: key right after Ctrl+End', window.time_until_text_changes(
                lambda: self.screen.key('x')))
        finally:
            self.close(window)


def screen_size(screen):
    info = screen.display.screen()
    return info.width_in_pixels, info.height_in_pixels


def first_frame(screen, begun):
    for paint in screen.paints_until(begun + 60):
        if paint.rect.width >= FIRST_FRAME and paint.rect.height >= FIRST_FRAME:
            return paint.when
    raise TimeoutError('no window painted within 60 s')


class QuillmereDriver(Driver):
    def __init__(self, program, env, open_window, *rest):
        super().__init__('Quillmere', *rest)
        self.program, self.env, self.open_window = program, env, open_window
        self.folder = None
        self.rect = None  # where its window was

    def open(self, size, note, timed=True):
        """Starts the program, then clicks the note's row until the editor shows it."""
        self.folder = ProgramFolder(self.program, notes=[note])
        self.screen.settle(quiet=0.2)
        process = start([self.folder.executable], self.env)
        try:
            window = self.open_window(self.screen, process)
            self.rect = window.rect
            shown = window.time_until_text_settles(lambda: self.screen.click(*window.layout.row))
        except BaseException:
            stop(process)
            raise
        if timed:
            self.add(f'{size} MB: open until shown', shown)
        window.be_still()
        return window

    def close(self, window):
        stop(window.process)
        self.folder.remove()


class KateDriver(Driver):
    def __init__(self, home, env, *rest):
        super().__init__('Kate', *rest)
        self.home, self.env = home, home.env(env)

    def launch(self, *files):
        """Starts Kate; returns it and when it first painted a frame and when its window settled."""
        self.screen.settle(quiet=0.2)
        whole = AreaWatch(self.screen, Rect(0, 0, *screen_size(self.screen)))
        self.screen.drain()
        begun = time.monotonic()
        process = start(self.home.argv(*files), self.env)
        try:
            painted = first_frame(self.screen, begun)
            self.resize()
            _, settled = changes_until_idle(self.screen, whole, process)
        except BaseException:
            stop(process)
            raise
        return process, painted - begun, settled - begun

    def resize(self):
        """Gives Kate's window the size of ours, so both show about as much text, as a window manager would
        place it: Kate takes its own size from its last run rather than from its settings or command line."""
        window = max(self.screen.windows(), key=lambda pair: pair[1].width * pair[1].height)[0]
        window.configure(width=self.home.window.width, height=self.home.window.height)
        self.screen.display.sync()

    def open(self, size, note, timed=True):
        process, _, settled = self.launch(self.home.copies[size])
        if timed:
            self.add(f'{size} MB: open until shown', settled)
        try:
            wait_idle(process)
            window = KateWindow(self.screen, process)
            window.find_layout()
            window.be_still()
        except BaseException:
            stop(process)
            raise
        return window

    def warm_up(self):
        """A first launch in a new home builds Kate's caches: not what a user's launch costs."""
        stop(self.launch()[0])

    def launch_empty(self):
        process, painted, settled = self.launch()
        stop(process)
        self.add('launch with no note, first frame', painted)
        self.add('launch with no note, settled', settled)

    def close(self, window):
        stop(window.process)
        self.home.remove_swap_files()


def measure(session, screen, program, notes, runs, keys, open_window):
    """Interleaved runs: in each, each note in the program and then in Kate, so the machine's load meets both
    alike. notes: {size in MiB: path}."""
    figures = Figures()
    quillmere = QuillmereDriver(program, session.env, open_window, screen, figures, keys)
    home = None
    try:
        for _ in range(runs):
            for size, note in notes.items():
                quillmere.measure(size, note)
                if home is None:  # Kate's window takes the size and place ours had
                    home = KateHome(notes, quillmere.rect)
                    kate = KateDriver(home, session.env, screen, figures, keys)
                    kate.warm_up()
                kate.measure(size, note)
            kate.launch_empty()
    finally:
        if home:
            home.remove()
    return figures


def print_tables(figures, runs, keys, load):
    times = [name for name in figures.samples if 'Vm' not in name and 'open' not in name and 'launch' not in name]
    opening = [name for name in figures.samples if 'open' in name or 'launch' in name]
    kept = [name for name in figures.samples if 'Vm' in name]
    figures.print_table(f'Quillmere beside Kate in a real window under Xvfb, accessibility bus down ({runs} runs, '
                        f'{keys} keys a place a run; load average at the end: {load}): times in ms', 'ms', 1000,
                        times)
    figures.print_table('Opening, in ms: not the same act. Quillmere: a click on the note\'s row (program '
                        'running) until the editor has shown it; Kate: launched with the note on its command line '
                        'until its window settles, and launched without a note', 'ms', 1000, opening)
    figures.print_table('Memory after 20 keys, in MiB', ' MiB', 1 / (1 << 20), kept)
