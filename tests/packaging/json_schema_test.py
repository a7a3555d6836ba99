#!/usr/bin/env python3
"""The JSON of `ovixsmart list --json` and `show --json` follows the schemas in docs/schema, for
every sample drive and for drives with hostile texts, and so does the document a failed run prints;
the schemas are valid, carry the format
version the tool writes, and reject a document that breaks them.
Usage: json_schema_test.py OVIXSMART SCHEMA_DIR"""
import copy
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

from hostile_drives import write_hostile_drives

failures = []


def fail(message: str) -> None:
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run_json(tool: str, *arguments: str):
    # Exit statuses 3 and 4 carry the health of a drive; the JSON is printed all the same.
    run = subprocess.run([tool, *arguments], capture_output=True, timeout=60)
    if run.returncode not in (0, 3, 4):
        fail("%s ended with %d: %r" % (" ".join(arguments), run.returncode, run.stderr))
        return None
    return json.loads(run.stdout)


def check(validator, document, label: str) -> None:
    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
    for error in errors[:5]:
        fail("%s: %s at %s" % (label, error.message, "/".join(str(p) for p in error.path)))


def main() -> int:
    tool, schema_dir = sys.argv[1:]
    validators = {}
    names = ["list", "show"]
    history = "record" in subprocess.run([tool, "--help"], capture_output=True, text=True, timeout=60).stdout
    if history:
        names.append("history")
    for name in names:
        with open(os.path.join(schema_dir, "ovixsmart-%s.schema.json" % name), encoding="utf-8") as file:
            schema = json.load(file)
        jsonschema.Draft202012Validator.check_schema(schema)
        validators[name] = jsonschema.Draft202012Validator(schema)

    with tempfile.TemporaryDirectory() as hostile:
        write_hostile_drives(hostile)
        for source, label in ((["--sample"], "samples"), (["--drives", hostile], "hostile drives")):
            drives = run_json(tool, *source, "list", "--json")
            if drives is None:
                continue
            check(validators["list"], drives, label + ": list")
            for drive in drives:
                shown = run_json(tool, *source, "-d", str(drive["drive"]), "show", "--json")
                if shown is not None:
                    check(validators["show"], shown, "%s: show drive %s" % (label, drive["drive"]))
                # With the self-test logs (show --all) too.
                shown = run_json(tool, *source, "-d", str(drive["drive"]), "show", "--all", "--json")
                if shown is not None:
                    check(validators["show"], shown, "%s: show --all drive %s" % (label, drive["drive"]))

    # A drive left asleep, and one read with its power mode asked.
    with tempfile.TemporaryDirectory() as asleep:
        for name, mode in (("0.json", "standby"), ("1.json", "active")):
            with open(os.path.join(asleep, name), "w", encoding="utf-8") as file:
                json.dump({"model": "M", "serial": "S" + name[0], "firmware": "F", "power_mode": mode}, file)
        for drive, skipped in (("0", True), ("1", False)):
            shown = run_json(tool, "--drives", asleep, "--power-mode", "standby", "-d", drive, "show", "--json")
            if shown is None:
                continue
            check(validators["show"], shown, "power mode: show drive " + drive)
            if shown.get("read_skipped") is not skipped:
                fail("power mode: drive %s read_skipped %r" % (drive, shown.get("read_skipped")))

    # The version the tool writes is the one the schema describes, and the schema has teeth.
    shown = run_json(tool, "--sample", "-d", "2", "show", "--json")
    if shown is not None:
        schema_version = validators["show"].schema["json_format_version"]
        if shown.get("json_format_version") != schema_version:
            fail("show writes json_format_version %r, the schema describes %r"
                 % (shown.get("json_format_version"), schema_version))
        broken = [("without json_format_version", lambda d: d.pop("json_format_version", None)),
                  ("with an unknown health level", lambda d: d["health"].update(level="fine")),
                  ("with a raw value as text", lambda d: d["attributes"][0].update(raw="12")),
                  ("with an extra key", lambda d: d.update(extra=1))]
        for what, change in broken:
            document = copy.deepcopy(shown)
            try:
                change(document)
            except (KeyError, IndexError, TypeError, AttributeError):
                continue  # a document of another shape already failed above
            if validators["show"].is_valid(document):
                fail("the show schema accepts a document %s" % what)

    # list has one shape: the failure object show prints is not a list document.
    if validators["list"].is_valid({"json_format_version": 1, "messages": ["no drive found"], "exit_status": 2}):
        fail("the list schema accepts a failure object")

    # A failed run prints one document too, valid against the schema of the command that failed:
    # list its one shape, an empty array; show its messages and exit status.
    with tempfile.TemporaryDirectory() as empty:
        failing = [("list", ["--drives", empty, "list", "--json"], 2),
                   ("list", ["--sample", "list", "--json", "--bogus"], 1),
                   ("show", ["--drives", empty, "show", "--json"], 2),
                   ("show", ["--sample", "-d", "9", "show", "--json"], 2),
                   ("show", ["--sample", "-d", "nvme7", "show", "--json"], 2),
                   ("show", ["--sample", "show", "--json", "--bogus"], 1)]
        for name, arguments, status in failing:
            run = subprocess.run([tool, *arguments], capture_output=True, timeout=60)
            label = " ".join(arguments)
            if run.returncode != status:
                fail("%s ended with %d, not %d" % (label, run.returncode, status))
            try:
                document = json.loads(run.stdout)
            except ValueError:
                fail("%s printed no JSON document: %r" % (label, run.stdout))
                continue
            check(validators[name], document, label)
            if name == "list":
                if document != []:
                    fail("%s: %r, not an empty list" % (label, document))
            elif document.get("exit_status") != run.returncode:
                fail("%s: exit_status %r, the tool ended with %d" % (label, document.get("exit_status"), run.returncode))
            if not run.stderr:
                fail("%s: nothing on standard error" % label)

    # history --json on stored readings, and show with the growth and an acknowledgement it adds.
    if history:
        with tempfile.TemporaryDirectory() as folder:
            drives = os.path.join(folder, "drives")
            os.mkdir(drives)
            store = os.path.join(folder, "history.db")
            profile = ('{"model": "M", "serial": "GROW", "firmware": "F", "attributes": [{"id": 5, "flags": 51,'
                       ' "value": 100, "worst": 100, "threshold": 36, "raw": %d}, {"id": 194, "value": 60,'
                       ' "worst": 50, "raw": 40}]}')
            for raw in (2, 6):
                with open(os.path.join(drives, "0.json"), "w", encoding="utf-8") as file:
                    file.write(profile % raw)
                subprocess.run([tool, "--drives", drives, "record", "--history", store], capture_output=True,
                               timeout=60, check=True)
            subprocess.run([tool, "--drives", drives, "-d", "0", "ack", "--history", store], capture_output=True,
                           timeout=60, check=True)
            for arguments in (["history"], ["history", "--attr", "5,temperature,error_count"]):
                document = run_json(tool, "--drives", drives, "-d", "0", *arguments, "--json", "--history", store)
                if document is not None:
                    check(validators["history"], document, " ".join(arguments))
                    if not document.get("fields"):
                        fail("%s: no field in %r" % (" ".join(arguments), document))
            shown = run_json(tool, "--drives", drives, "-d", "0", "show", "--json", "--history", store)
            if shown is not None:
                check(validators["show"], shown, "show with history")
                if "growth" not in shown or "acknowledged" not in shown:
                    fail("show with history: no growth or acknowledgement in %r" % shown)
            failed = subprocess.run([tool, "--drives", drives, "-d", "0", "history", "--json", "--history",
                                     os.path.join(folder, "none.db")], capture_output=True, timeout=60)
            check(validators["history"], json.loads(failed.stdout), "history of a store that is not there")

    if failures:
        print("%d JSON schema check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("JSON schemas: list, show%s documents valid" % (" and history" if history else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
