#!/usr/bin/env python3
"""The real Project1 on an X server under openbox: selections made with the
mouse and the keys, copied, cut and pasted with the keys and the middle
button, in the register box, the answer box and the entry field, with text
from this window and from other programs (xsel, xclip), and with a clipboard
or X selection that holds nothing. After each the program is alive and the
register holds what was pasted.
Usage: test_desktop_paste.py PATH_TO_PROJECT1 [unittest arguments]"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_desktop as base  # noqa: E402
from desktop_session import run_tests, wait_until  # noqa: E402

REGISTER = base.REGISTER
ANSWERS = base.ANSWERS
# A text of many lines, as another program offers it.
MANY_LINES = "".join(f"Preschool-{number}: lego kukly \n" for number in range(100, 160))


class PasteTest(base.ProgramCase):
    def setUp(self):
        super().setUp()
        self.owners = []

    def tearDown(self):
        for owner in self.owners:
            owner.kill()
            owner.wait()
        super().tearDown()

    # The X selections, as other programs see and set them.

    def x_selection(self, which):
        """What the PRIMARY ("primary") or CLIPBOARD ("clipboard") selection holds."""
        return subprocess.run(["xsel", "--output", f"--{which}"], env=self.program.session.env,
                              capture_output=True, text=True).stdout

    def clear_x_selection(self, which):
        """Another program leaves the selection with no owner at all."""
        subprocess.run(["xsel", "--clear", f"--{which}"], env=self.program.session.env,
                       check=True)
        wait_until(lambda: self.x_selection(which) == "", what=f"the {which} selection to clear")

    def offer(self, which, text):
        """Another program (xclip) owns the selection with this text, empty or not."""
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", which],
                                 env=self.program.session.env, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        self.owners.append(owner)
        if text:
            wait_until(lambda: self.x_selection(which) == text, what=f"xclip's {which} selection")
        else:
            wait_until(lambda: self.owns(which), what=f"xclip to own the {which} selection")

    def owns(self, which):
        targets = subprocess.run(["xclip", "-o", "-selection", which, "-target", "TARGETS"],
                                 env=self.program.session.env, capture_output=True, text=True)
        return targets.returncode == 0

    # Where to point in a box, on the screen.

    def box(self, name):
        """(x, y, width, height) of the control, its frame included."""
        import pyatspi
        extents = self.program.control(name).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.x, extents.y, extents.width, extents.height

    def first_line(self, name, x_offset):
        x, y, _, _ = self.box(name)
        return x + x_offset, y + 12

    def below_the_text(self, name):
        x, y, width, height = self.box(name)
        return x + width // 2, y + height - 20

    def top_edge(self, name, x_offset):
        """The first pixel row inside the box's frame."""
        x, y, _, _ = self.box(name)
        return x + x_offset, y + 1

    # Input through the X server.

    def drag(self, start, end):
        s = self.program.session
        s.xdotool("mousemove", str(start[0]), str(start[1]))
        s.xdotool("mousedown", "1")
        s.xdotool("mousemove", str((start[0] + end[0]) // 2), str((start[1] + end[1]) // 2))
        s.xdotool("mousemove", str(end[0]), str(end[1]))
        s.xdotool("mouseup", "1")
        self.program.settle()

    def middle_click(self, point):
        self.program.session.xdotool("mousemove", str(point[0]), str(point[1]), "click", "2")
        self.program.settle()

    def assert_alive(self):
        self.program.settle()
        self.assertIsNone(self.program.process.poll(), "the program ended")

    # The steps.

    def start_record(self, number="5"):
        """Add, the number, Enter: the register box shows the new record."""
        self.open_record(number)
        self.assertEqual(self.program.register(), f"Preschool-{number}:\n")

    def show_answers(self):
        """From the menu, Show and the first question by the keys."""
        p = self.program
        p.keys("Tab", "Tab", "Return")
        self.wait_for_prompt("Select function")
        p.keys("Down", "Return")
        wait_until(lambda: p.answers() != "", what="the answer")

    # A drag that selects nothing, begun on the first pixel row inside the
    # frame, then a middle click: whatever the selection holds goes in.
    def test_drag_from_the_top_edge_then_middle_click(self):
        self.start_record()
        self.drag(self.top_edge(REGISTER, 4), self.top_edge(REGISTER, 64))
        selected = self.x_selection("primary")
        self.middle_click(self.below_the_text(REGISTER))
        self.assert_alive()
        self.assertEqual(self.program.register(), "Preschool-5:\n" + selected)

    # A drag across the first line, Ctrl+C, Ctrl+End, Ctrl+V; and the same
    # drag pasted with the middle button.
    def test_drag_copy_and_paste(self):
        p = self.program
        self.start_record()
        self.drag(self.first_line(REGISTER, 4), self.first_line(REGISTER, 64))
        selected = wait_until(lambda: self.x_selection("primary"), what="the mouse selection")
        self.assertTrue("Preschool-5:".startswith(selected), selected)
        p.keys("ctrl+c", "ctrl+End", "ctrl+v")
        self.assert_alive()
        self.assertEqual(self.x_selection("clipboard"), selected)
        self.assertEqual(p.register(), "Preschool-5:\n" + selected)
        self.middle_click(self.below_the_text(REGISTER))
        self.assert_alive()
        self.assertEqual(p.register(), "Preschool-5:\n" + selected + selected)

    # A double click selects a word, which the middle button pastes.
    def test_double_clicked_word_pastes_with_the_middle_button(self):
        p = self.program
        self.start_record()
        p.click_at(self.first_line(REGISTER, 24), repeat=2)
        selected = wait_until(lambda: self.x_selection("primary"), what="the word selected")
        self.assertEqual(selected, "Preschool")
        self.middle_click(self.below_the_text(REGISTER))
        self.assert_alive()
        self.assertEqual(p.register(), "Preschool-5:\nPreschool")

    # Cut and paste by the keys; a selection made with Shift+End copied and
    # pasted over itself; a Shift+click selection pasted with the middle button.
    def test_keys_and_shift_click(self):
        p = self.program
        self.start_record()
        p.click_at(self.first_line(REGISTER, 4))
        p.keys("Home", "shift+End", "ctrl+x")
        self.assert_alive()
        self.assertEqual(p.register(), "\n")
        p.keys("ctrl+v")
        self.assertEqual(p.register(), "Preschool-5:\n")
        p.keys("ctrl+Home", "shift+End", "ctrl+c", "ctrl+v")
        self.assert_alive()
        self.assertEqual(p.register(), "Preschool-5:\n")
        p.keys("ctrl+End", "ctrl+v")
        self.assertEqual(p.register(), "Preschool-5:\nPreschool-5:")
        p.click_at(self.first_line(REGISTER, 4))
        p.keys("Home")
        p.session.xdotool("keydown", "shift")
        p.click_at(self.first_line(REGISTER, 64))
        p.session.xdotool("keyup", "shift")
        selected = wait_until(lambda: self.x_selection("primary"),
                              what="the Shift+click selection")
        self.middle_click(self.below_the_text(REGISTER))
        self.assert_alive()
        self.assertEqual(p.register(), "Preschool-5:\nPreschool-5:" + selected)

    # In the answer box during Show: a drag from the top edge and one inside
    # the line, each pasted with the middle button.
    def test_answer_box(self):
        p = self.program
        self.show_answers()
        answers = p.answers()
        self.drag(self.top_edge(ANSWERS, 4), self.top_edge(ANSWERS, 64))
        selected = self.x_selection("primary")
        self.middle_click(self.below_the_text(ANSWERS))
        self.assert_alive()
        self.assertEqual(p.answers(), answers + selected)
        answers = p.answers()
        self.drag(self.first_line(ANSWERS, 4), self.first_line(ANSWERS, 64))
        selected = wait_until(lambda: self.x_selection("primary"), what="the mouse selection")
        self.middle_click(self.below_the_text(ANSWERS))
        self.assert_alive()
        self.assertEqual(p.answers(), answers + selected)

    # Another program empties the clipboard or the selection (no owner, or
    # an owner with nothing): every paste into the boxes and the field puts
    # nothing in.
    def test_empty_selections_of_other_programs_paste_nothing(self):
        p = self.program
        self.start_record()
        for empty in ("no owner", "empty text"):
            for which in ("primary", "clipboard"):
                if empty == "no owner":
                    self.clear_x_selection(which)
                else:
                    self.offer(which, "")
                p.click_at(self.first_line(REGISTER, 4))
                p.keys("ctrl+End", "ctrl+v", "shift+Insert")
                self.middle_click(self.below_the_text(REGISTER))
                self.assert_alive()
                self.assertEqual(p.register(), "Preschool-5:\n", f"{empty}, {which}")
        p.keys("Tab", "Home", "Return")
        wait_until(lambda: p.showing() == base.MENU, what="the menu")
        self.show_answers()
        answers = p.answers()
        for which in ("primary", "clipboard"):
            self.clear_x_selection(which)
            p.click_at(self.first_line(ANSWERS, 4))
            p.keys("ctrl+End", "ctrl+v", "shift+Insert")
            self.middle_click(self.below_the_text(ANSWERS))
            self.assert_alive()
            self.assertEqual(p.answers(), answers, which)
        p.keys("Tab", "Home", "Return")
        wait_until(lambda: p.showing() == base.MENU, what="the menu")
        p.keys("Return")
        self.wait_for_prompt("Enter preschool numbers")
        p.type("7")
        for which in ("primary", "clipboard"):
            self.offer(which, "")
            p.keys("ctrl+v", "shift+Insert")
            self.middle_click(p.centre_of(p.control("Preschool number")))
            self.assert_alive()
            self.assertEqual(p.text_of(p.control("Preschool number")), "7")

    # Text of many lines from another program, by Ctrl+V and by the middle button.
    def test_lines_from_another_program(self):
        p = self.program
        self.start_record()
        self.offer("clipboard", MANY_LINES)
        p.click_at(self.first_line(REGISTER, 4))
        p.keys("ctrl+End", "ctrl+v")
        self.assert_alive()
        self.assertEqual(p.register(), "Preschool-5:\n" + MANY_LINES)
        self.offer("primary", MANY_LINES)
        p.keys("ctrl+End")
        self.middle_click(self.below_the_text(REGISTER))
        self.assert_alive()
        self.assertEqual(p.register(), "Preschool-5:\n" + MANY_LINES + MANY_LINES)

    # A selection of many lines made here, pasted with the middle button.
    def test_many_lines_selected_here_paste_with_the_middle_button(self):
        p = self.program
        self.start_record()
        self.offer("clipboard", MANY_LINES)
        p.click_at(self.first_line(REGISTER, 4))
        p.keys("ctrl+End", "ctrl+v", "ctrl+Home", "Down", "shift+ctrl+End")
        wait_until(lambda: self.x_selection("primary") == MANY_LINES, what="the lines selected")
        self.middle_click(self.below_the_text(REGISTER))
        self.assert_alive()
        self.assertEqual(p.register(), "Preschool-5:\n" + MANY_LINES + MANY_LINES)


def main():
    run_tests(sys.modules[__name__], [PasteTest], settings=base)


if __name__ == "__main__":
    main()
