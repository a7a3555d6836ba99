#!/usr/bin/env python3
"""One source per fact: `ovixsmart --help`, the man page ovixsmart(1) and the README agree on the exit
statuses (each number with the same meaning) and on the options (every option the man page defines
is one `--help` lists, for the same command, and the other way round; every option and command the
README's examples use exists; a bad drive's example ends with the status of "bad"). The checks are
run once more on altered copies of the three texts, each of which must fail.
Usage: reference_consistency_test.py OVIXSMART OVIXSMART_PAGE README"""
import os
import re
import subprocess
import sys

OPTION = r"(?<![\w-])(--?[A-Za-z][\w-]*)"


def normalise(text: str) -> str:
    """The words of a meaning, without punctuation, case or line breaks (a word broken after its
    hyphen is joined again)."""
    text = re.sub(r"(\w-) (?=\w)", r"\1", text.replace("'", ""))
    return " ".join(re.sub(r"[^\w\s-]", " ", text).lower().split())


def help_text(tool: str, *command: str) -> str:
    return subprocess.run([tool, *command, "--help"], capture_output=True, text=True, timeout=60).stdout


def read_help(tool: str) -> dict:
    """Commands, options per command ("" the global ones) and exit statuses of the tool's help."""
    main = help_text(tool)
    usage, _, statuses = main.partition("Exit status:")
    commands = re.findall(r"^\s{2}([a-z][a-z-]*)\s{2,}\S", usage.split("SUBCOMMANDS:")[-1], re.MULTILINE)
    options = {"": set(re.findall(OPTION, usage.split("SUBCOMMANDS:")[0]))}
    for command in commands:
        text = help_text(tool, command).split("Exit statuses:")[0]
        options[command] = set(re.findall(OPTION, text))
    return {"commands": commands, "options": options, "statuses": parse_statuses(statuses, 2)}


def parse_statuses(text: str, indent: int) -> dict:
    """Status number -> its meaning, from a list of `N  meaning` entries at one indent."""
    statuses = {}
    current = None
    for line in text.split("\n"):
        entry = re.match(r"^ {%d}(\d+)\s+(.*)$" % indent, line)
        if entry:
            current = int(entry.group(1))
            statuses[current] = entry.group(2)
        elif current is not None and re.match(r"^ {%d,}\S" % (indent + 1), line):
            statuses[current] += " " + line.strip()
        else:
            current = None
    return {number: normalise(meaning) for number, meaning in statuses.items()}


def render(page: str) -> str:
    environment = dict(os.environ, MANWIDTH="100", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    shown = subprocess.run(["man", "-E", "UTF-8", "-l", page], capture_output=True, text=True, env=environment,
                           timeout=60).stdout
    text = re.sub(".\b", "", shown)
    return re.sub("\u2010\n\\s*", "", text).replace("\u2010", "-").replace("\u2212", "-")


def read_man(text: str) -> dict:
    """The options the page defines, per command ("" for OPTIONS), and its exit statuses."""
    sections = dict(re.findall(r"^([A-Z][A-Z ]+)\n(.*?)(?=^[A-Z][A-Z ]+\n|\Z)", text, re.MULTILINE | re.DOTALL))
    options = {"": set()}
    for line in sections.get("OPTIONS", "").split("\n"):
        if re.match(r"^ {7}-", line):
            options[""].update(re.findall(OPTION, line))
    command = None
    for line in sections.get("COMMANDS", "").split("\n"):
        head = re.match(r"^ {7}([a-z][a-z-]*)(.*)$", line)
        if head:
            command = head.group(1)
            options.setdefault(command, set()).update(re.findall(OPTION, head.group(2)))
        elif command and re.match(r"^ {14}-", line):
            options[command].update(re.findall(OPTION, line))
    # Statuses are tagged paragraphs: the number at 7 columns, its meaning at 14.
    statuses = {}
    current = None
    for line in sections.get("EXIT STATUS", "").split("\n"):
        entry = re.match(r"^ {7}(\d+)\s*(.*)$", line)
        if entry:
            current = int(entry.group(1))
            statuses[current] = entry.group(2)
        elif current is not None and re.match(r"^ {14}\S", line):
            statuses[current] += " " + line.strip()
        elif line.strip():
            current = None  # a paragraph after the list
    return {"options": options, "statuses": {n: normalise(m) for n, m in statuses.items()}}


def readme_examples(readme: str):
    """The ovixsmart command lines of the README's examples, each with the lines printed after it."""
    blocks = []
    for line in readme.split("\n"):
        command = re.match(r"^\s*\$ (ovixsmart\b.*)$", line)
        if command:
            blocks.append([command.group(1).split("#")[0].split("|")[0].split(";")[0], []])
        elif blocks and line.startswith("    ") and not line.strip().startswith("$"):
            blocks[-1][1].append(line.strip())
    return blocks


def disagreements(help_: dict, man: dict, readme: str) -> list:
    found = []
    if help_["statuses"].keys() != man["statuses"].keys():
        found.append("exit statuses: --help has %s, the man page %s"
                     % (sorted(help_["statuses"]), sorted(man["statuses"])))
    for number in sorted(help_["statuses"].keys() & man["statuses"].keys()):
        if help_["statuses"][number] != man["statuses"][number]:
            found.append("exit status %d: --help says %r, the man page %r"
                         % (number, help_["statuses"][number], man["statuses"][number]))
    for command in [""] + help_["commands"]:
        listed = help_["options"].get(command, set()) - {"-h", "--help"}
        if command:
            listed -= help_["options"][""]
        defined = man["options"].get(command, set())
        if command:
            defined = defined - man["options"][""]
        where = "of " + command if command else "(global)"
        for name in sorted(listed - defined):
            found.append("option %s %s: in --help, not defined in the man page" % (name, where))
        for name in sorted(defined - listed - {"-h", "--help"}):
            found.append("option %s %s: defined in the man page, not in --help" % (name, where))
    for command in man["options"]:
        if command and command not in help_["commands"]:
            found.append("command %s: in the man page, not in --help" % command)

    if "docs/man/ovixsmart.1.in" not in readme:
        found.append("the README does not link the man page for the reference")
    if re.search(r"^\|\s*status\s*\|", readme, re.MULTILINE | re.IGNORECASE):
        found.append("the README lists exit statuses: they are the man page's")
    statuses_by_level = {}
    for number, meaning in help_["statuses"].items():
        level = re.match(r"health (\w+)", meaning)
        if level:
            statuses_by_level[level.group(1)] = number
    for command_line, printed in readme_examples(readme):
        words = command_line.split()
        command = next((w for w in words[1:] if w in help_["commands"]), None)
        if command is None:
            found.append("README: %r runs no command that --help lists" % command_line)
            continue
        allowed = help_["options"][""] | help_["options"][command]
        for name in re.findall(OPTION, command_line):
            if name not in allowed:
                found.append("README: %r uses %s, which --help does not list for %s" % (command_line, name, command))
        level = next((re.match(r"Health: (\w+)", p).group(1) for p in printed if re.match(r"Health: \w+", p)), None)
        status = next((int(p.split()[1]) for p in printed if re.fullmatch(r"exit \d+", p)), None)
        if level in statuses_by_level and status is not None and status != statuses_by_level[level]:
            found.append("README: %r shows health %s with exit %d; --help gives %s status %d"
                         % (command_line, level, status, level, statuses_by_level[level]))
    return found


def main() -> int:
    tool, page, readme_path = sys.argv[1:]
    help_ = read_help(tool)
    man_text = render(page)
    man = read_man(man_text)
    with open(readme_path, encoding="utf-8") as file:
        readme = file.read()

    failures = disagreements(help_, man, readme)
    if len(help_["commands"]) < 5 or len(help_["statuses"]) < 6 or not man["options"][""]:
        failures.append("could not read the help or the man page: %r commands, %r statuses, %r options"
                        % (help_["commands"], sorted(help_["statuses"]), sorted(man["options"][""])))
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)

    # Each of the three changed alone must be caught.
    first = sorted(help_["statuses"])[1]
    altered_help = dict(help_, statuses={n: (m + " or worse" if n == first else m)
                                         for n, m in help_["statuses"].items()})
    altered_man = read_man(man_text.replace("\n       --trace", "\n       --trace-all", 1))
    altered_readme = readme.replace("$ ovixsmart --sample list", "$ ovixsmart --sample --all list", 1)
    for what, (h, m, r) in (("a meaning changed in --help", (altered_help, man, readme)),
                            ("an option renamed in the man page", (help_, altered_man, readme)),
                            ("an option the tool lacks in the README", (help_, man, altered_readme))):
        if not disagreements(h, m, r):
            failures.append("the check does not catch %s" % what)
            print("FAIL: the check does not catch %s" % what, file=sys.stderr)

    if failures:
        print("%d disagreement(s) between --help, the man page and the README" % len(failures), file=sys.stderr)
        return 1
    print("--help, man page and README agree: %d exit statuses, %d options, %d README examples"
          % (len(help_["statuses"]), len(set().union(*help_["options"].values())), len(readme_examples(readme))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
