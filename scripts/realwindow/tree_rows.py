"""Where the rows of the library tree are, found from the pixels of the program's window."""
from realwindow.pixels import Rect, inked, solid

# Tree rows are at least this tall; thinner inked bands are frames or underlines.
ROW_HEIGHT_AT_LEAST = 8


def tree_rows(rows, window):
    """Each row of the tree, top to bottom, in screen coordinates: the inked bands of the tree's pane (the
    left fifth of the window) between blank lines, frames left out. rows: the window's pixels; window: where
    it is on the screen. The search box above the tree, its text inside its frame, is a band too."""
    pane = slice(4 * 8, 4 * (window.width // 5))
    bands, top = [], None
    for y, row in enumerate(rows + [None]):
        ink = row is not None and inked(row[pane]) and not solid(row[pane])
        if ink and top is None:
            top = y
        elif not ink and top is not None:
            if y - top >= ROW_HEIGHT_AT_LEAST:
                bands.append(Rect(window.x + 8, window.y + top, window.width // 5 - 8, y - top))
            top = None
    return bands


def row_point(band):
    """A point a click there selects the row at: its icon, at the left of its name."""
    return band.x + 30, band.y + band.height // 2
