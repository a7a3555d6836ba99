#!/usr/bin/env python3
"""End to end through node_exporter: prometheus-node-exporter is started on 127.0.0.1 on a free
port with only its textfile collector, over a temporary folder; `ovixsmart metrics -o` writes its
file there (the sample drives, then drives with hostile texts over the same file), and a scrape of
the exporter must carry exactly the file's ovixsmart series, help texts and types.
Usage: node_exporter_test.py OVIXSMART"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from exposition import parse
from hostile_drives import write_hostile_drives

EXPORTER = "prometheus-node-exporter"
START_SECONDS = 15


def free_port() -> int:
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def scrape(port: int) -> str:
    with urllib.request.urlopen("http://127.0.0.1:%d/metrics" % port, timeout=5) as response:
        return response.read().decode("utf-8")


def start_exporter(textfile_dir: str, log):
    """Starts the exporter and waits until it answers; another program may take the port between
    the probe and the start, so a few ports are tried."""
    for _ in range(3):
        port = free_port()
        exporter = subprocess.Popen(
            [EXPORTER, "--web.listen-address=127.0.0.1:%d" % port, "--collector.disable-defaults",
             "--collector.textfile", "--collector.textfile.directory=" + textfile_dir],
            stdout=log, stderr=log)
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline and exporter.poll() is None:
            try:
                scrape(port)
                return exporter, port
            except OSError:
                time.sleep(0.1)
        stop(exporter)
    raise RuntimeError("%s did not start; its log:\n%s" % (EXPORTER, open(log.name).read()))


def stop(exporter) -> None:
    exporter.terminate()
    try:
        exporter.wait(timeout=5)
    except subprocess.TimeoutExpired:
        exporter.kill()
        exporter.wait()


def ovixsmart_only(exposition):
    series, families = exposition
    return ({key: value for key, value in series.items() if key[0].startswith("ovixsmart_")},
            {name: family for name, family in families.items() if name.startswith("ovixsmart_")})


def compare(label: str, tool_arguments: list, textfile: str, port: int) -> bool:
    written = subprocess.run(tool_arguments + ["metrics", "-o", textfile], capture_output=True, timeout=60)
    if written.returncode != 0:
        print("%s: ovixsmart metrics ended with %d: %r" % (label, written.returncode, written.stderr), file=sys.stderr)
        return False
    with open(textfile, encoding="utf-8", newline="") as file:
        expected = ovixsmart_only(parse(file.read()))
    scraped = scrape(port)
    if "node_textfile_scrape_error 0" not in scraped:
        print("%s: the textfile collector could not read the file:\n%s" % (label, scraped), file=sys.stderr)
        return False
    actual = ovixsmart_only(parse(scraped))
    if not expected[0]:
        print("%s: the file has no ovixsmart series" % label, file=sys.stderr)
        return False
    if actual != expected:
        missing = set(expected[0].items()) - set(actual[0].items())
        extra = set(actual[0].items()) - set(expected[0].items())
        print("%s: scraped series differ from the file's\n  missing: %s\n  extra: %s\n  families equal: %s"
              % (label, sorted(missing)[:5], sorted(extra)[:5], actual[1] == expected[1]), file=sys.stderr)
        return False
    print("%s: %d series scraped as written" % (label, len(actual[0])))
    return True


def main() -> int:
    tool = sys.argv[1]
    if shutil.which(EXPORTER) is None:
        print("%s is missing: install the Debian package of that name (scripts/install-deps)" % EXPORTER,
              file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as work:
        textfile_dir = os.path.join(work, "textfile")
        drives = os.path.join(work, "hostile")
        os.mkdir(textfile_dir)
        os.mkdir(drives)
        write_hostile_drives(drives)
        textfile = os.path.join(textfile_dir, "ovixsmart.prom")
        with open(os.path.join(work, "exporter.log"), "w") as log:
            exporter, port = start_exporter(textfile_dir, log)
            try:
                results = [
                    compare("samples", [tool, "--sample"], textfile, port),
                    compare("hostile drives", [tool, "--drives", drives], textfile, port),
                ]
            finally:
                stop(exporter)
    print("node_exporter end to end: %d passed, %d failed" % (results.count(True), results.count(False)))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
