#!/usr/bin/env python3
"""The judgements scripts/measure-real-window makes from pixels: a repaint with text versus a caret blink, and
where the note row and the editor are in the window. Plain Python, no X server."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from realwindow.pixels import Layout, PeerLayout, Rect, text_changed  # noqa: E402

WHITE, TREE, DARK, GREY, MARGIN = (0xFF, 0xFF, 0xFF), (0xFB, 0xFC, 0xFC), (0x20, 0x20, 0x20), (0xB8, 0xB8, 0xB8), (
    0xE0, 0xE0, 0xE0)


class Picture:
    """A picture in the X server's layout (blue, green, red, pad), painted with filled rectangles."""

    def __init__(self, width, height, colour=WHITE):
        self.width = width
        self.rows = [bytearray(bytes(colour) + b'\0') * width for _ in range(height)]

    def fill(self, x, y, width, height, colour):
        for row in self.rows[y:y + height]:
            row[4 * x:4 * (x + width)] = (bytes(colour) + b'\0') * width
        return self

    def frozen(self):
        return [bytes(row) for row in self.rows]


def line_of_text(caret_x=None, caret_width=1, glyphs=()):
    """One editor line, 100 pixels wide: glyphs (x, width) and the caret when shown."""
    picture = Picture(100, 16)
    for x, width in glyphs:
        picture.fill(x, 3, width, 10, DARK)
    if caret_x is not None:
        picture.fill(caret_x, 0, caret_width, 16, DARK)
    return picture.frozen()


class TextChangedTest(unittest.TestCase):
    CASES = [
        # name, before, after, whether text was drawn
        ('nothing changed', line_of_text(10), line_of_text(10), False),
        ('caret blinked off', line_of_text(10), line_of_text(None), False),
        ('caret blinked on', line_of_text(None), line_of_text(10), False),
        ('a wide caret blinked off', line_of_text(10, caret_width=2), line_of_text(None), False),
        ('a letter typed at the end of a line', line_of_text(10, glyphs=[(2, 7)]),
         line_of_text(18, glyphs=[(2, 7), (10, 7)]), True),
        ('a letter typed on an empty line while the caret was off', line_of_text(None),
         line_of_text(9, glyphs=[(0, 7)]), True),
        ('a letter typed at the start pushes the line right', line_of_text(0, glyphs=[(2, 7), (12, 7)]),
         line_of_text(9, glyphs=[(0, 7), (10, 7), (20, 7)]), True),
    ]

    def test_cases(self):
        for name, before, after, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(text_changed(before, after), expected)


def window(note_row=None):
    """A 300 × 200 window: tool bar; search box with its hint; the tree (note_row: top and height of the one
    row's text, or None); the splitter; the editor's margin and its white text area in a frame."""
    picture = Picture(300, 200, GREY)
    picture.fill(1, 21, 68, 14, WHITE).fill(4, 25, 30, 6, DARK)  # the search box and its hint
    picture.fill(1, 37, 68, 162, TREE)
    if note_row:
        top, height = note_row
        picture.fill(6, top, 8, height, (0x30, 0x60, 0xC0)).fill(16, top, 40, height, DARK)
    picture.fill(75, 37, 10, 162, MARGIN).fill(85, 37, 214, 162, WHITE)
    return picture.frozen()


class LayoutTest(unittest.TestCase):
    PLACE = Rect(40, 30, 300, 200)
    CASES = [
        # name, the row's text (top, height), where its middle is
        ('a row below the tree frame', (42, 12), (40 + 31, 30 + 48)),
        ('a row touching the tree frame', (37, 12), (40 + 31, 30 + 43)),
    ]

    def test_finds_the_row_and_the_editor(self):
        for name, row, middle in self.CASES:
            with self.subTest(name):
                layout = Layout(window(row), self.PLACE)
                self.assertEqual(layout.row, middle)
                editor = layout.editor
                self.assertEqual((editor.x, editor.y, editor.width, editor.height), (40 + 85, 30 + 37, 214, 162))

    def test_an_empty_tree_has_no_row_to_click(self):
        with self.assertRaisesRegex(RuntimeError, 'no note row'):
            Layout(window(None), self.PLACE)


CHROME, GUTTER, HIGHLIGHT, MINIMAP = (0xF1, 0xF0, 0xEF), (0xF0, 0xF0, 0xF0), (0xF6, 0xF7, 0xF8), (0x7D, 0x7D, 0x80)


def peer_window(gutter_width, lines, first_glyph_x=8):
    """A 300 × 200 peer editor window: darker chrome around; from (20, 30) a light gutter of gutter_width with
    line numbers, then the text area on white to a separator at x 260, a minimap right of it, and the status
    bar from y 170. lines: the number of text lines (16 pixels each), each a row of glyphs from first_glyph_x
    (relative to the text area) to its right edge; the first line is the current one, highlighted."""
    picture = Picture(300, 200, CHROME)
    left = 20 + gutter_width
    picture.fill(20, 30, gutter_width, 140, GUTTER).fill(left, 30, 260 - left, 140, WHITE)
    picture.fill(20, 30, 240, 16, HIGHLIGHT)
    for line in range(lines):
        top = 30 + 16 * line
        picture.fill(26, top + 3, gutter_width - 8, 10, DARK)  # its number, right of the icon border
        for x in range(left + first_glyph_x, 256, 9):
            picture.fill(x, top + 3, 7, 10, DARK)
    picture.fill(260, 30, 1, 140, GREY).fill(261, 30, 39, 140, WHITE)
    for line in range(lines):
        picture.fill(264, 32 + 3 * line, 30, 2, MINIMAP)
    picture.fill(200, 180, 60, 10, DARK)  # the status bar's line and column
    return picture.frozen()


class PeerLayoutTest(unittest.TestCase):
    PLACE = Rect(40, 30, 300, 200)
    CASES = [
        # name, the gutter's width, text lines, where the middle line's first glyph is (from the text's left)
        ('one-digit line numbers', 20, 8, 8),
        ('six-digit line numbers', 56, 8, 8),
        ('glyphs touching the gutter on every line', 40, 8, 0),
        ('lines down to the status bar', 40, 9, 8),
    ]

    def test_finds_the_text_area_between_the_gutter_and_the_separator(self):
        for name, gutter_width, lines, first_glyph_x in self.CASES:
            with self.subTest(name):
                layout = PeerLayout(peer_window(gutter_width, lines, first_glyph_x), self.PLACE)
                editor = layout.editor
                left = 20 + gutter_width
                self.assertEqual((editor.x, editor.y, editor.width, editor.height),
                                 (40 + left, 30 + 30, 260 - left, 140))
                self.assertTrue(40 + 261 <= layout.scroll_bar_x < 40 + 300, 'the scroll bar is right of the text')


if __name__ == '__main__':
    unittest.main(verbosity=2)
