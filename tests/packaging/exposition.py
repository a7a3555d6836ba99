"""A small reader of the Prometheus text exposition format, enough to compare two expositions
series by series: names, label sets (escapes undone) and values as numbers."""
import re

_LABEL = re.compile(r'\s*([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)"\s*(,|(?=}))')
_UNESCAPE = {"\\\\": "\\", '\\"': '"', "\\n": "\n"}


def _unescape(value: str) -> str:
    return re.sub(r'\\[\\"n]', lambda m: _UNESCAPE[m.group(0)], value)


def parse(text: str):
    """Returns ({(name, frozenset(labels)): value}, {name: (help, type)}); raises ValueError on a
    line it cannot read or on a series that appears twice."""
    series, families = {}, {}
    for line in text.split("\n"):
        if not line.strip():
            continue
        if line.startswith("# HELP ") or line.startswith("# TYPE "):
            kind, name, rest = line[2:6], *line[7:].split(" ", 1)
            help_text, type_text = families.get(name, (None, None))
            families[name] = (rest, type_text) if kind == "HELP" else (help_text, rest)
            continue
        if line.startswith("#"):
            continue
        match = re.match(r"([a-zA-Z_:][a-zA-Z0-9_:]*)", line)
        if not match:
            raise ValueError("unreadable line: %r" % line)
        name, position, labels = match.group(1), match.end(), []
        if line[position:position + 1] == "{":
            position += 1
            while line[position] != "}":
                label = _LABEL.match(line, position)
                if not label:
                    raise ValueError("unreadable labels: %r" % line)
                labels.append((label.group(1), _unescape(label.group(2))))
                position = label.end()
            position += 1
        fields = line[position:].split()
        key = (name, frozenset(labels))
        if key in series:
            raise ValueError("series appears twice: %r" % line)
        series[key] = float(fields[0])
    return series, families
