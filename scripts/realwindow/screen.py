"""The X server as a user's eyes and hands: damage events tell when and where anything was drawn on the
screen, XTEST input arrives where a real mouse's and keyboard's would."""
import select
import time

from Xlib import X, XK, display, error
from Xlib.ext import damage, xtest

from realwindow.pixels import Rect, text_changed

class Paint:
    """One drawing on the screen: where, and when it reached us (time.monotonic())."""

    def __init__(self, rect, when):
        self.rect, self.when = rect, when


class AreaWatch:
    """Remembers what an area of the screen shows and tells which later drawings changed it by more than a
    caret blink (a caret blink repaints the caret's whole line, so the drawn rectangle alone cannot tell)."""

    def __init__(self, screen, rect):
        self.screen, self.rect = screen, rect
        self.shown = screen.rows(rect)

    def changes_text(self, paint):
        part = paint.rect.intersected(self.rect)
        if part is None:
            return False
        now = self.screen.rows(part)
        left = 4 * (part.x - self.rect.x)
        top = part.y - self.rect.y
        before = [row[left:left + 4 * part.width] for row in self.shown[top:top + part.height]]
        for index, row in enumerate(now):
            old = self.shown[top + index]
            self.shown[top + index] = old[:left] + row + old[left + 4 * part.width:]
        return text_changed(before, now)


class Screen:
    def __init__(self, name):
        self.display = display.Display(name)
        if not self.display.has_extension('DAMAGE') or not self.display.has_extension('XTEST'):
            raise RuntimeError('the X server lacks the DAMAGE or XTEST extension')
        self.display.damage_query_version()
        self.root = self.display.screen().root
        self.root.damage_create(damage.DamageReportRawRectangles)
        self._damage_event = self.display.extension_event.DamageNotify
        self.display.sync()

    def close(self):
        self.display.close()

    def paints(self, timeout):
        """Yields the drawings on the screen as they arrive, until timeout seconds pass without any."""
        while True:
            if not self.display.pending_events():
                ready, _, _ = select.select([self.display], [], [], timeout)
                if not ready:
                    return
            event = self.display.next_event()
            if event.type == self._damage_event:
                area = event.area
                yield Paint(Rect(area.x, area.y, area.width, area.height), time.monotonic())

    def paints_until(self, deadline):
        """Yields drawings until the deadline (time.monotonic()), however many arrive."""
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            for paint in self.paints(left):
                yield paint
                break
            else:
                return

    def settle(self, quiet=0.3, timeout=30, ignore=None):
        """Waits until nothing has been drawn for quiet seconds, but for the drawings ignore(paint) accepts."""
        deadline = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() - last < quiet:
            if time.monotonic() > deadline:
                raise TimeoutError(f'the screen kept changing for {timeout} s')
            for paint in self.paints_until(min(deadline, last + quiet)):
                if ignore is None or not ignore(paint):
                    last = paint.when

    def drain(self):
        for _ in self.paints(0):
            pass

    # Finding windows. There is no window manager: top-level windows are the root's children.
    def windows(self):
        found = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                geometry = window.get_geometry()
            except error.BadWindow:  # gone meanwhile
                continue
            found.append((window, Rect(geometry.x, geometry.y, geometry.width, geometry.height)))
        return found

    def largest_window(self):
        windows = self.windows()
        if not windows:
            return None
        return max(windows, key=lambda pair: pair[1].width * pair[1].height)[1]

    def rows(self, rect):
        """The rectangle's pixels, one bytes object a row, 4 bytes a pixel (24-bit depth)."""
        image = self.root.get_image(rect.x, rect.y, rect.width, rect.height, X.ZPixmap, 0xFFFFFFFF)
        stride = len(image.data) // rect.height
        return [bytes(image.data[row * stride:row * stride + 4 * rect.width]) for row in range(rect.height)]

    # Input, as real devices give it.
    def move(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def press(self, button=1):
        xtest.fake_input(self.display, X.ButtonPress, button)
        self.display.sync()

    def release(self, button=1):
        xtest.fake_input(self.display, X.ButtonRelease, button)
        self.display.sync()

    def click(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.05)
        self.press(button)
        self.release(button)

    def drag(self, start, end, steps=10):
        self.move(*start)
        time.sleep(0.05)
        self.press()
        for step in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * step // steps, start[1] + (end[1] - start[1]) * step // steps)
            time.sleep(0.02)
        self.release()

    def keycode(self, name):
        code = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        if not code:
            raise ValueError(f'no key for {name!r}')
        return code

    def key(self, *names):
        """Presses the keys in order and releases them in reverse: key('Control_L', 'End')."""
        codes = [self.keycode(name) for name in names]
        for code in codes:
            xtest.fake_input(self.display, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()
