#!/usr/bin/python3
"""Which names the sync test takes for conflict copies of a note: a wrong answer would hide a lost note or
blame the program for a name it never made."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from library_names import conflict_copy_of, is_conflict_of_hidden  # noqa: E402

NOTES = {'shared.txt', 'Work/plan.txt', 'a (1).txt'}

CONFLICT_CASES = [
    # (row, name, the note it copies or None)
    ('ours', 'shared (冲突副本 20261216-183053).txt', 'shared.txt'),
    ('ours_with_counter', 'shared (冲突副本 20261216-183053) (2).txt', 'shared.txt'),
    ('syncthing', 'shared.sync-conflict-20261216-183052-NOF7I2E.txt', 'shared.txt'),
    ('syncthing_of_ours', 'shared (冲突副本 20261216-183053).sync-conflict-20261216-183100-NOF7I2E.txt',
     'shared.txt'),
    ('ours_of_ours', 'shared (冲突副本 20261216-183053) (冲突副本 20261216-183101).txt', 'shared.txt'),
    ('in_a_folder', 'Work/plan (冲突副本 20261216-183053).txt', 'Work/plan.txt'),
    ('stem_with_brackets', 'a (1) (冲突副本 20261216-183053).txt', 'a (1).txt'),
    ('other_folder_same_name', 'plan (冲突副本 20261216-183053).txt', None),
    ('note_itself', 'shared.txt', None),
    ('unknown_note', 'other (冲突副本 20261216-183053).txt', None),
    ('time_cut_short', 'shared (冲突副本 2026121-183053).txt', None),
    ('not_a_note', 'shared (冲突副本 20261216-183053).tmp', None),
    ('lower_case_device', 'shared.sync-conflict-20261216-183052-nof7i2e.txt', None),
]

HIDDEN_CONFLICT_CASES = [
    ('temporary', '.qm-0123.sync-conflict-20261216-183052-NOF7I2E.tmp', True),
    ('lock_in_folder', 'Work/.lock.sync-conflict-20261216-183052-NOF7I2E', True),
    ('note_conflict', 'shared.sync-conflict-20261216-183052-NOF7I2E.txt', False),
    ('plain_hidden', '.lock', False),
]


class ConflictNames(unittest.TestCase):
    def test_conflict_copy_of(self):
        for row, name, expected in CONFLICT_CASES:
            with self.subTest(row):
                self.assertEqual(conflict_copy_of(name, NOTES), expected)

    def test_conflict_of_hidden(self):
        for row, name, expected in HIDDEN_CONFLICT_CASES:
            with self.subTest(row):
                self.assertEqual(is_conflict_of_hidden(name), expected)


if __name__ == '__main__':
    unittest.main()
