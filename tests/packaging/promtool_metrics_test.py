#!/usr/bin/env python3
"""`promtool check metrics` accepts what `ovixsmart metrics` writes, for the bundled sample drives
and for drives with hostile identification texts.
Usage: promtool_metrics_test.py OVIXSMART"""
import shutil
import subprocess
import sys
import tempfile

from hostile_drives import write_hostile_drives


def check(label: str, tool_arguments: list) -> bool:
    metrics = subprocess.run(tool_arguments, capture_output=True, timeout=60)
    if metrics.returncode != 0 or not metrics.stdout.startswith(b"# HELP ovixsmart_"):
        print("%s: ovixsmart metrics ended with %d: %r" % (label, metrics.returncode, metrics.stderr), file=sys.stderr)
        return False
    lint = subprocess.run(["promtool", "check", "metrics"], input=metrics.stdout, capture_output=True, timeout=60)
    if lint.returncode != 0:
        print("%s: promtool check metrics failed:\n%s%s" % (label, lint.stdout.decode(), lint.stderr.decode()),
              file=sys.stderr)
        return False
    return True


def main() -> int:
    tool = sys.argv[1]
    if shutil.which("promtool") is None:
        print("promtool is missing: install the Debian package prometheus (scripts/install-deps)", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as drives:
        write_hostile_drives(drives)
        results = [
            check("samples", [tool, "--sample", "metrics"]),
            check("hostile drives", [tool, "--drives", drives, "metrics"]),
        ]
    print("promtool check metrics: %d passed, %d failed" % (results.count(True), results.count(False)))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
