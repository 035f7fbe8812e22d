#!/usr/bin/python3
"""Stands in for a screen reader on the accessibility bus: listens to what one listens to (focus, text
changes, caret moves) so programs send those events, and reads the text around the caret as each arrives.
Prints "ready" once it listens, then runs until it is ended."""
import pyatspi

EVENTS = ('focus:', 'object:state-changed:focused', 'object:text-changed', 'object:text-caret-moved')


def on_event(event):
    try:
        text = event.source.queryText()
        text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
    except Exception:  # not a text, or gone meanwhile
        pass


pyatspi.Registry.registerEventListener(on_event, *EVENTS)
print('ready', flush=True)
pyatspi.Registry.start()
