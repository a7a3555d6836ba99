#!/usr/bin/env python3
"""The Grafana dashboard's queries against a real Prometheus: node_exporter's textfile collector
serves `ovixsmart metrics` of the sample drives, rewritten for a few rounds; Prometheus scrapes it
every second; then every panel's PromQL expression (the dashboard's variables set to match all)
must return a non-empty result, and every variable's query must find values.
Usage: grafana_dashboard_test.py OVIXSMART DASHBOARD"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

from node_exporter_test import free_port, start_exporter, stop

PROMETHEUS = "prometheus"
ROUNDS = 3


def query(port: int, expression: str):
    url = "http://127.0.0.1:%d/api/v1/query?%s" % (port, urllib.parse.urlencode({"query": expression}))
    with urllib.request.urlopen(url, timeout=5) as response:
        answer = json.loads(response.read().decode("utf-8"))
    if answer.get("status") != "success":
        raise ValueError("%s: %r" % (expression, answer))
    return answer["data"]["result"]


def concrete(expression: str) -> str:
    """The expression as Grafana sends it with every variable at its "All" value."""
    return expression.replace("$instance", ".*").replace("$drive", ".*")


def main() -> int:
    tool, dashboard_file = sys.argv[1:]
    if shutil.which(PROMETHEUS) is None:
        print("prometheus is missing: install the Debian package of that name (scripts/install-deps)", file=sys.stderr)
        return 1
    with open(dashboard_file, encoding="utf-8") as file:
        dashboard = json.load(file)
    expressions = [(panel["title"], target["expr"]) for panel in dashboard["panels"] for target in panel["targets"]]
    variables = [(variable["name"], variable["definition"]) for variable in dashboard["templating"]["list"]
                 if variable["type"] == "query"]
    if len(expressions) < 7 or len(variables) != 2:
        print("the dashboard has %d queries and %d variables" % (len(expressions), len(variables)), file=sys.stderr)
        return 1

    failures = []
    with tempfile.TemporaryDirectory() as work:
        textfile_dir = os.path.join(work, "textfile")
        os.mkdir(textfile_dir)
        textfile = os.path.join(textfile_dir, "ovixsmart.prom")
        subprocess.run([tool, "--sample", "metrics", "-o", textfile], check=True, capture_output=True, timeout=60)
        with open(os.path.join(work, "exporter.log"), "w") as exporter_log, \
                open(os.path.join(work, "prometheus.log"), "w") as prometheus_log:
            exporter, exporter_port = start_exporter(textfile_dir, exporter_log)
            port = free_port()
            config = os.path.join(work, "prometheus.yml")
            with open(config, "w") as file:
                file.write("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\nscrape_configs:\n"
                           "  - job_name: node\n    static_configs:\n      - targets: ['127.0.0.1:%d']\n" % exporter_port)
            prometheus = subprocess.Popen(
                [PROMETHEUS, "--config.file=" + config, "--storage.tsdb.path=" + os.path.join(work, "data"),
                 "--web.listen-address=127.0.0.1:%d" % port], stdout=prometheus_log, stderr=prometheus_log)
            try:
                # A few rounds of the metrics file, as the timer writes it.
                for _ in range(ROUNDS):
                    subprocess.run([tool, "--sample", "metrics", "-o", textfile], check=True, capture_output=True,
                                   timeout=60)
                    time.sleep(1.0)
                deadline = time.monotonic() + 30
                pending = list(expressions)
                while pending and time.monotonic() < deadline:
                    still = []
                    for title, expression in pending:
                        try:
                            if not query(port, concrete(expression)):
                                still.append((title, expression))
                        except (OSError, ValueError):
                            still.append((title, expression))
                    pending = still
                    if pending:
                        time.sleep(0.5)
                for title, expression in pending:
                    failures.append("panel %r: no result for %s" % (title, concrete(expression)))
                for name, definition in variables:
                    match = re.match(r"label_values\((.*), *(\w+)\)$", definition)
                    if match is None:
                        failures.append("variable %s: not label_values(...): %s" % (name, definition))
                        continue
                    result = query(port, concrete(match.group(1)))
                    if not any(match.group(2) in series["metric"] for series in result):
                        failures.append("variable %s: no %s label in %s" % (name, match.group(2), definition))
            finally:
                stop(prometheus)
                stop(exporter)
        if failures:
            print(open(os.path.join(work, "prometheus.log")).read()[-2000:], file=sys.stderr)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    print("Grafana dashboard: %d queries and %d variables, %d failed" % (len(expressions), len(variables), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
