#!/usr/bin/env python3
"""The man pages format without a warning (`groff -ww`, `man --warnings`), and ovixsmart(1) names
every command and option that `ovixsmart --help` lists, each exit status, and its FILES and
EXAMPLES sections.
Usage: man_page_test.py OVIXSMART OVIXSMART_PAGE [OTHER_PAGE...]"""
import os
import re
import subprocess
import sys

failures = []


def fail(message: str) -> None:
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def render(page: str) -> str:
    """The page as text; every warning of groff and man is a failure."""
    lint = subprocess.run(["groff", "-ww", "-man", "-z", page], capture_output=True, text=True, timeout=60)
    if lint.returncode != 0 or lint.stderr:
        fail("%s: groff -ww: %s" % (page, lint.stderr.strip()))
    environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    shown = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page], capture_output=True, text=True,
                           env=environment, timeout=60)
    if shown.returncode != 0 or shown.stderr:
        fail("%s: man --warnings: %s" % (page, shown.stderr.strip()))
    # Undo overstriking (bold and underline), then the hyphenation at line ends.
    text = re.sub(".\b", "", shown.stdout)
    return re.sub("\u2010\n\\s*", "", text)


def help_text(tool: str, *command: str) -> str:
    return subprocess.run([tool, *command, "--help"], capture_output=True, text=True, timeout=60).stdout


def commands_and_options(tool: str):
    main = help_text(tool)
    commands = re.findall(r"^\s{2}([a-z][a-z-]*)\s{2,}\S", main.split("SUBCOMMANDS:")[-1].split("Subcommands:")[-1],
                          re.MULTILINE)
    options = {}
    for command in [""] + commands:
        text = help_text(tool, command) if command else main
        options[command] = set(re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)", text.split("Exit status:")[0]))
    return commands, options


def main() -> int:
    tool, page, *others = sys.argv[1:]
    text = render(page)
    for other in others:
        render(other)

    commands, options = commands_and_options(tool)
    if len(commands) < 5:
        fail("could not read the commands from ovixsmart --help: %r" % commands)
    sections = {name: body for name, body in re.findall(r"^([A-Z][A-Z ]+)\n(.*?)(?=^[A-Z][A-Z ]+\n|\Z)", text,
                                                        re.MULTILINE | re.DOTALL)}
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS", "FILES", "EXAMPLES"):
        if section not in sections:
            fail("%s has no %s section" % (page, section))
    for command in commands:
        if not re.search(r"^\s{7}%s\b" % re.escape(command), sections.get("COMMANDS", ""), re.MULTILINE):
            fail("command %s is not described in COMMANDS" % command)
    for command, names in options.items():
        for name in sorted(names):
            if not re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(name), text):
                fail("option %s%s is missing" % (name, " of " + command if command else ""))
    for status in range(6):
        if not re.search(r"^\s{7}%d\s" % status, sections.get("EXIT STATUS", ""), re.MULTILINE):
            fail("exit status %d is not described" % status)
    if failures:
        print("%d man page check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("man pages: %d commands and %d options documented" % (len(commands),
                                                              len(set().union(*options.values()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
