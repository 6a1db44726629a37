"""The window as a screen reader sees it, through AT-SPI (pyatspi).

    screen_reader_test.py WINDOW_PROGRAM SIMULATOR

Makes a demo folder with the simulated tool set, starts the window on it and, as a
reader would:
  - walks the whole tree: every focusable control has a name, and no two controls that
    show in the same tab share one (each tab is switched to, as a user would);
  - reads the Upgrade tab's interface status panel's name and its state in words;
  - presses Get Version through the button's action, waits for the log pane's text to
    change and reads the version line from it, answering the box at the end;
  - sees the tool progress bar's value rise during a Download, no faster than the window
    means to show it;
  - hears the announcements on the way: the command's start and end, the running tool,
    the boxes, and the text inserted into the log pane.
Every wait is for an event or a state, bounded by a generous time-out.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi
from gi.repository import GLib

WINDOW, SIMULATOR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PATIENCE = float(os.environ.get("A11Y_PATIENCE", "90"))          # seconds any one wait may take before the test gives up
PROGRESS_SHOWN_MS = 3000  # the window shows a reader a new percentage at most this often


class Events:
    """What the application announced, collected from the AT-SPI event stream."""

    def __init__(self):
        self.names = []        # (accessible name, role) of objects whose name changed
        self.inserted = []     # (object name, text) of text insertions
        self.values = 0        # value changes seen
        pyatspi.Registry.registerEventListener(
            self.on_event, "object:property-change:accessible-name",
            "object:text-changed:insert", "object:property-change:accessible-value")

    def on_event(self, event):
        try:
            if event.type.startswith("object:property-change:accessible-name"):
                self.names.append((event.source.name, event.source.getRoleName()))
            elif event.type.startswith("object:text-changed:insert"):
                self.inserted.append((event.source.name, str(event.any_data)))
            else:
                self.values += 1
        except Exception:  # the object may be gone by now
            pass


def pump_until(condition, what, timeout=PATIENCE):
    """Dispatches AT-SPI events until condition() holds; fails after `timeout` seconds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        # Wakes for the next event, or after a short while to look again.
        fired = []
        source = GLib.timeout_add(50, lambda: fired.append(True) or False)
        context.iteration(True)
        if not fired:
            GLib.source_remove(source)


def children(node):
    try:
        return [child for child in node if child is not None]
    except Exception:
        return []


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def state(node, which):
    try:
        return node.getState().contains(which)
    except Exception:
        return False


def showing(node):
    return state(node, pyatspi.STATE_SHOWING)


def find(root, role, name=None, only_showing=True):
    for node in descendants(root):
        if node.getRoleName() == role and (name is None or node.name == name) and (showing(node) or not only_showing):
            return node
    return None


def label_of(node):
    """The name a reader gives a control: its own, or its label's (labelled-by)."""
    if node.name:
        return node.name
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                if relation.getTarget(i).name:
                    return relation.getTarget(i).name
    return ""


def press(node, action="Press"):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    assert action in names, "%s has no %s action (%s)" % (node.name, action, names)
    actions.doAction(names.index(action))


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quillex-a11y-")
        cls.demo = os.path.join(cls.work, "demo")
        subprocess.run([SIMULATOR, "make-demo", cls.demo], check=True, stdout=subprocess.DEVNULL)
        cls.events = Events()
        cls.window = subprocess.Popen([WINDOW, cls.demo], cwd=cls.demo)
        desktop = pyatspi.Registry.getDesktop(0)

        def our_application():
            if cls.window.poll() is not None:
                raise AssertionError("the window ended with %s before it could be read" % cls.window.returncode)
            for app in children(desktop):
                try:
                    if app.get_process_id() == cls.window.pid:
                        return app
                except Exception:
                    pass
            return None

        cls.app = pump_until(our_application, "the window on the accessibility bus (is the AT-SPI registry running?)")
        cls.frame = pump_until(lambda: find(cls.app, "frame"), "the main window's frame")
        pump_until(lambda: find(cls.frame, "push button", "Get Version"), "the Get Version button to show")

    @classmethod
    def tearDownClass(cls):
        cls.window.terminate()
        try:
            cls.window.wait(timeout=30)
        except subprocess.TimeoutExpired:
            cls.window.kill()
            cls.window.wait()
        shutil.rmtree(cls.work, ignore_errors=True)

    # ---- helpers -----------------------------------------------------------------------

    def tab(self, name):
        tabs = find(self.frame, "page tab list")
        self.assertIsNotNone(tabs, "no tab list")
        return next(child for child in children(tabs) if child.getRoleName() == "page tab" and child.name == name)

    def switch_to(self, name):
        """Presses the tab's page tab, as a user would, and returns its page once it shows."""
        page_tab = self.tab(name)
        page = children(find(self.frame, "layered pane"))[page_tab.getIndexInParent()]
        if not showing(page):
            press(page_tab)
        pump_until(lambda: showing(page), "the %s tab's page to show" % name)
        return page

    def showing_page(self):
        pages = find(self.frame, "layered pane")
        for page in children(pages):
            if showing(page):
                return page
        return None

    def answer_box(self, caption):
        """Waits for a box with this caption, presses its OK, and returns its text."""
        def box():
            for window in children(self.app):
                try:
                    if window.getRoleName() in ("alert", "dialog") and window.name == caption and showing(window):
                        return window
                except GLib.Error:  # closed meanwhile
                    pass
            return None
        found = pump_until(box, "the %r box" % caption)
        text = found.description
        press(pump_until(lambda: find(found, "push button", "OK"), "the box's OK button"))
        pump_until(lambda: box() is None, "the %r box to close" % caption)
        return text

    # ---- the tests, in order: the walk first, then the commands --------------------------

    def test_1_every_control_is_named_once_per_tab(self):
        # Every focusable control in the whole tree, hidden ones too, has a name.
        unnamed = [
            "%s under %s" % (node.getRoleName(), node.parent.name or node.parent.getRoleName())
            for node in descendants(self.app)
            if state(node, pyatspi.STATE_FOCUSABLE) and not label_of(node)
        ]
        self.assertEqual(unnamed, [], "focusable controls without a name")

        # In each tab, what shows and takes the focus is told apart by its name; the
        # controls outside the tabs (tab list, status bar) too. A drop-down list's items
        # are its choices, not controls of their own: a box reads as its chosen item, and
        # the tab list as its chosen tab.
        def controls(node, skip=None):
            for child in children(node):
                if child == skip:
                    continue
                yield child
                if child.getRoleName() != "combo box":
                    yield from controls(child, skip)

        def duplicates(nodes):
            names = [label_of(node) for node in nodes if state(node, pyatspi.STATE_FOCUSABLE) and showing(node)
                     and node.getRoleName() != "page tab list"]
            return sorted({name for name in names if names.count(name) > 1})

        for name in ("Diagnostic", "Upgrade"):
            page = self.switch_to(name)
            self.assertEqual(duplicates(controls(page)), [], "duplicate names on the %s tab" % name)
            outside = controls(self.frame, skip=find(self.frame, "layered pane"))
            self.assertEqual(duplicates(outside), [], "duplicate names outside the tabs")

        # A few controls as a reader hears them.
        page = self.showing_page()
        names = {label_of(node) for node in descendants(page) if showing(node)}
        for expected in ["Target MAC, byte 1 of 6", "Target MAC, byte 6 of 6", "Increase MAC byte 4",
                         "Decrease MAC byte 6", "Query the target's MAC address", "Upgrade log"]:
            self.assertIn(expected, names)
        # The interface box reads as its current item, and is labelled by its caption.
        combo = find(page, "combo box")
        labels = [relation.getTarget(0).name for relation in combo.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        self.assertEqual(labels, ["Interface "])
        diagnostic = self.switch_to("Diagnostic")
        names = {label_of(node) for node in descendants(diagnostic) if showing(node)}
        for expected in ["Target A MAC, byte 1 of 6", "Target B MAC, byte 6 of 6", "Increase target B MAC byte 4",
                         "Diagnostic log", "Payload encoding (PE)"]:
            self.assertIn(expected, names)
        self.switch_to("Upgrade")

    def test_2_status_panel_says_its_state_in_words(self):
        page = self.switch_to("Upgrade")
        panel = find(page, "label", "Interface status")
        self.assertIsNotNone(panel, "no panel named 'Interface status' on the Upgrade tab")
        self.assertEqual(panel.description, "fixed IP 192.0.2.2, ready")

    def test_3_get_version_through_the_button_action(self):
        page = self.switch_to("Upgrade")
        log = find(page, "text", "Upgrade log")
        before = text_of(log)
        press(find(page, "push button", "Get Version"))

        # The version query's lines reach the pane while the command runs; the command ends
        # with a Success box.
        version = pump_until(lambda: re.search(r"get target's version :\n(.+)\n", text_of(log)),
                             "the version line in the Upgrade log")
        self.assertNotEqual(text_of(log), before)
        self.assertRegex(version.group(1), r"\d+\.\d+\.\d+")
        box = self.answer_box("Success")
        self.assertIn("Current Version is", box)

        # Each announcement is read when its event comes, so one that the next replaces at
        # once ("Get Version started", by the first tool's) may be read as that one.
        pump_until(lambda: ("Get Version finished", "status bar") in self.events.names, "'Get Version finished'")
        announced = [name for name, _ in self.events.names]
        self.assertTrue(any(name.startswith("Running version.bat") for name in announced), announced)
        self.assertTrue(any(name.startswith("Success: Current Version is") for name in announced), announced)
        self.assertTrue(any(source == "Upgrade log" and "get target's version :" in text
                            for source, text in self.events.inserted), "no text insertion in the Upgrade log")

    def test_4_progress_rises_during_a_download(self):
        page = self.switch_to("Upgrade")
        press(find(page, "push button", "Download"))
        self.answer_box("Information")  # the stored parameter file is made first

        bar = find(self.frame, "progress bar", "Tool progress", only_showing=False)
        self.assertIsNotNone(bar, "no progress bar named 'Tool progress'")
        readings = []  # (time, value) whenever the value read changes, while a tool runs

        def download_done():
            if showing(bar):
                value = bar.queryValue().currentValue
                if not readings or readings[-1][1] != value:
                    readings.append((time.monotonic(), value))
            return any(window.name == "Success" and showing(window) for window in children(self.app))
        pump_until(download_done, "the Download to end with its Success box")
        self.answer_box("Success")

        values = [value for _, value in readings]
        rising = [value for value in values if value > 0]
        self.assertGreaterEqual(len(set(rising)), 2, "the progress value did not rise: %s" % values)
        self.assertEqual(rising, sorted(rising), values)
        # A reader is shown a new percentage no more often than the window means to; only
        # the end (100) comes at once.
        for (was, before), (now, value) in zip(readings, readings[1:]):
            if 0 < before < value < 100:
                self.assertGreaterEqual(now - was, PROGRESS_SHOWN_MS / 1000 - 0.5, readings)
        self.assertGreater(self.events.values, 0, "no value change events")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
