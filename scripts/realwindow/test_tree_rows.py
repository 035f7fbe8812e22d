#!/usr/bin/env python3
"""Finding the library tree's rows in the window's pixels, as measure-real-window --first-click clicks them.
Plain Python, no X server."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from realwindow.pixels import Rect  # noqa: E402
from realwindow.test_pixels import DARK, Picture, TREE  # noqa: E402
from realwindow.tree_rows import tree_rows  # noqa: E402

WINDOW = Rect(100, 50, 500, 200)  # the tree's pane: x 8 to 100 of the window


def window_with(*marks):
    """The window's pixels: the tree's background with dark rectangles (x, y, width, height) on it."""
    picture = Picture(WINDOW.width, WINDOW.height, TREE)
    for mark in marks:
        picture.fill(*mark, DARK)
    return picture.frozen()


def bands(*marks):
    return [(band.y - WINDOW.y, band.height) for band in tree_rows(window_with(*marks), WINDOW)]


class TreeRowsTest(unittest.TestCase):
    def test_rows(self):
        box_frame = [(8, 10, 92, 1), (8, 33, 92, 1), (8, 10, 1, 24), (99, 10, 1, 24)]
        cases = {
            'rows between blank lines, top to bottom': ([(20, 40, 60, 14), (20, 62, 40, 14)], [(40, 14), (62, 14)]),
            'the search box: its text is a band, its frame lines are not': (
                box_frame + [(12, 14, 30, 16), (20, 40, 60, 14)], [(11, 22), (40, 14)]),
            'a line thinner than a row is no row': ([(20, 40, 60, 2), (20, 62, 40, 14)], [(62, 14)]),
            'a row cut by the window\'s bottom still counts': ([(20, 190, 60, 10)], [(190, 10)]),
            'ink right of the tree\'s pane is not the tree\'s': ([(150, 40, 60, 14)], []),
        }
        for name, (marks, expected) in cases.items():
            with self.subTest(name):
                self.assertEqual(bands(*marks), expected)


if __name__ == '__main__':
    unittest.main()
