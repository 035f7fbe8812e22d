"""Judging what the screen shows from its pixels (rows of 4-byte pixels, as the X server gives them): what
changed, and where a window's parts are."""

# A caret blink changes pixels in a strip this narrow at most; a wider change is text being drawn.
CARET_WIDTH = 4

# Backgrounds are white or nearly (the tree's is #fcfcfb); text, icons and frames are darker.
LIGHT = 0xF0


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    def contains(self, x, y):
        return self.x <= x < self.x + self.width and self.y <= y < self.y + self.height

    def overlaps(self, other):
        return (self.x < other.x + other.width and other.x < self.x + self.width
                and self.y < other.y + other.height and other.y < self.y + self.height)

    def intersected(self, other):
        left, top = max(self.x, other.x), max(self.y, other.y)
        right = min(self.x + self.width, other.x + other.width)
        bottom = min(self.y + self.height, other.y + other.height)
        return Rect(left, top, right - left, bottom - top) if right > left and bottom > top else None

    def __repr__(self):
        return f'{self.width}x{self.height}+{self.x}+{self.y}'


def changed_columns(before, after):
    """How many columns lie between the first and the last pixel that differ (0 when none does)."""
    first, last = None, None
    for old, new in zip(before, after):
        if old == new:
            continue
        low = next(i for i in range(0, len(old), 4) if old[i:i + 4] != new[i:i + 4])
        high = next(i for i in range(len(old) - 4, -1, -4) if old[i:i + 4] != new[i:i + 4])
        first = low if first is None else min(first, low)
        last = high if last is None else max(last, high)
    return 0 if first is None else (last - first) // 4 + 1


def text_changed(before, after):
    """Whether the new pixels differ from the old by more than a caret blink."""
    return changed_columns(before, after) > CARET_WIDTH


def light(pixels, index):
    return pixels[index] >= LIGHT and pixels[index + 1] >= LIGHT and pixels[index + 2] >= LIGHT


def white_runs(pixels):
    """(start, length) of each run of light pixels in a line of 4-byte pixels."""
    runs, start = [], None
    for index in range(0, len(pixels) // 4):
        white = light(pixels, 4 * index)
        if white and start is None:
            start = index
        elif not white and start is not None:
            runs.append((start, index - start))
            start = None
    if start is not None:
        runs.append((start, len(pixels) // 4 - start))
    return runs


def inked(pixels):
    return not all(light(pixels, index) for index in range(0, len(pixels), 4))


def solid(pixels):
    """A frame line: no light pixel at all."""
    return not any(light(pixels, index) for index in range(0, len(pixels), 4))


def longest_run(flags):
    """(start, length) of the longest run of true values."""
    best, start = (0, 0), None
    for index, flag in enumerate(list(flags) + [False]):
        if flag and start is None:
            start = index
        elif not flag and start is not None:
            best = max(best, (start, index - start), key=lambda run: run[1])
            start = None
    return best


def longest_white(pixels, after=0):
    runs = [run for run in white_runs(pixels) if run[0] >= after]
    return max(runs, key=lambda run: run[1]) if runs else None


class Layout:
    """Where to click, found in a window that shows its tree (a single note in it) and an empty editor: the
    note's row is the inked band in the left pane right above the tree's empty part (a frame line there means
    the tree has no row); the editor's text area is the big white area right of the tree."""

    def __init__(self, rows, window):
        pane = slice(4 * 8, 4 * (window.width // 5))  # inside the tree's frame, left of the splitter
        blank = [not inked(row[pane]) for row in rows]
        empty_top, empty_height = longest_run(blank)  # the tree's empty part, below its last row
        row_bottom = row_top = empty_top
        while row_top > 0 and not blank[row_top - 1] and not solid(rows[row_top - 1][pane]):
            row_top -= 1
        if row_top == row_bottom:
            raise RuntimeError('no note row found in the tree')
        ink = [x for x in range(8, window.width // 5)
               if any(not light(rows[y], 4 * x) for y in range(row_top, row_bottom))]
        self.row = (window.x + (ink[0] + ink[-1]) // 2, window.y + (row_top + row_bottom) // 2)
        middle = empty_top + empty_height // 2
        start, length = white_runs(rows[middle][4 * 8:])[0]
        tree_right = 8 + start + length
        left, width = longest_white(rows[middle], after=tree_right + 1)
        x = left + width // 2
        top, height = longest_white(b''.join(row[4 * x:4 * x + 4] for row in rows))
        self.editor = Rect(window.x + left, window.y + top, width, height)
        # The vertical scroll bar appears along the text area's right edge once a long note is shown.
        self.scroll_bar_x = self.editor.x + self.editor.width - 7
        self.text_point = (self.editor.x + self.editor.width // 2, self.editor.y + self.editor.height // 2)


# The background of a peer editor's text area, as the X server gives it (blue, green, red, pad): pure white.
PURE_WHITE = b'\xff\xff\xff'


def white_share(rows, x):
    """The share of the rows whose pixel in column x is pure white."""
    return sum(row[4 * x:4 * x + 3] == PURE_WHITE for row in rows) / len(rows)


class PeerLayout:
    """Where a peer editor's text area is, found in its window showing a note: a light line-number gutter
    right of darker window chrome, then the text on pure white up to a solid separator, then its scroll bar.
    The gutter's column gives the text area's height (the status bar below is darker), the pure-white columns
    its width: text leaves most of each column white, the gutter and the separator leave none."""

    def __init__(self, rows, window):
        gutter_x = next(x for x in range(window.width) if light(rows[window.height // 2], 4 * x))
        top, height = longest_white(b''.join(row[4 * (gutter_x + 2):4 * (gutter_x + 3)] for row in rows))
        band = rows[top:top + height]
        left = next(x for x in range(gutter_x, window.width) if white_share(band, x) > 0.3)
        right = next((x for x in range(left, window.width) if white_share(band, x) < 0.05), window.width)
        self.editor = Rect(window.x + left, window.y + top, right - left, height)
        self.scroll_bar_x = window.x + (right + window.width) // 2
        self.text_point = (self.editor.x + self.editor.width // 2, self.editor.y + self.editor.height // 2)
