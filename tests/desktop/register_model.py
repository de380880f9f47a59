"""What the window should show and the files should hold, worked out on its
own from what the program promises its users: the register as lines, records
opened and reopened, toys appended, the three questions answered, record files
written and read. Nothing here looks at the program."""

TOYS = ["kubiky", "konstructor", "kukly", "mashinky", "lego", "piramidy", "velosiped"]
QUESTIONS = ["Full toys list in all preschool", "Present in all preschool",
             "No present in all preschool"]
OPERATIONS = ["save to file", "load from file"]
NO_TOYS = "no any toys"


def text_pos(needle, text):
    """1-based place of needle in text; 0 when absent or either is empty."""
    if not needle or not text:
        return 0
    return text.find(needle) + 1


def lines_of(text):
    """The lines of a text whose breaks are LF: a break at the very end ends
    the last line and starts no further one; an empty text has none."""
    if text == "":
        return []
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    return lines


def file_bytes(lines):
    """A record file: each line in UTF-8, followed by CR LF."""
    return b"".join(line.encode("utf-8") + b"\r\n" for line in lines)


def lines_of_file(data):
    """The lines a record file loads as: CR LF, a lone CR and a lone LF each end a line."""
    text = data.decode("utf-8").replace("\r\n", "\n").replace("\r", "\n")
    return lines_of(text)


def answer(question, lines):
    """The answer line to question 1, 2 or 3 about these lines, as the answer box shows it."""
    if question == 1:
        result = ""
        for line in lines:
            for toy in TOYS:
                if text_pos(toy, result) == 0 and text_pos(toy, line) > 0:
                    result += " " + toy
    else:
        result = "".join(" " + toy for toy in TOYS)
        for line in lines:
            for toy in TOYS:
                at = text_pos(toy, result)
                held = text_pos(toy, line) > 0
                if at > 0 and held == (question == 3):
                    result = result[:at - 1] + result[at - 1 + len(toy):]
    while "  " in result:
        at = result.index("  ")
        result = result[:at] + result[at + 1:]
    if len(result) < 2:
        result = NO_TOYS
    return result + " "


class Register:
    """The register as its lines; the last one is the open record."""

    def __init__(self, lines=()):
        self.lines = list(lines)

    def start_record(self):
        self.lines.append("")

    def open_record(self, number):
        """A number already registered reopens that preschool's line: the last
        line that begins with the number's header moves to the end, in place
        of the open record. Else the open record becomes that header."""
        header = f"Preschool-{number}:"
        for index in range(len(self.lines) - 2, -1, -1):
            if self.lines[index].startswith(header):
                text = self.lines.pop(index)
                self.lines[-1] = text
                return
        self.lines[-1] = header

    def append_toy(self, toy):
        """Appends a space and the toy to the open record unless it holds the
        toy already; the blank entry ("") appends the space alone. Returns
        False where there is no open record, a case the program may settle
        either way."""
        if not self.lines:
            return False
        last = self.lines[-1]
        if text_pos(toy, last) == 0:
            self.lines[-1] = f"{last} {toy}"
        return True

    def ask(self, question):
        """The two lines a question adds to the answer box."""
        return [QUESTIONS[question - 1] + " ", answer(question, self.lines)]
