#!/usr/bin/env bash
# Where the Windows demo's help and messages go. It is a windows program, with no console of its
# own: what it prints must still land in the file or pipe its output was led to, by the shell or
# by cmd.exe, and a stream that leads nowhere must not keep the other one from being written.
#   run-console-test.sh WINE DEMO.exe
set -euo pipefail
wine=$1 demo=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# expect NAME STATUS WANTED-STATUS FILE TEXT: FILE holds TEXT and the program ended with WANTED-STATUS.
expect() {
  local name=$1 status=$2 wanted=$3 file=$4 text=$5
  [ "$status" = "$wanted" ] || fail "$name: exit status $status, not $wanted"
  if tr -d '\r' < "$file" | grep -qF -- "$text"; then
    echo "$name: exit status $status, $(basename "$file") says \"$text\""
  else
    fail "$name: $(basename "$file") lacks \"$text\":"
    cat "$file" >&2
  fi
}

# Led to files by the shell.
status=0
"$wine" "$demo" --help > "$work/help.out" 2> "$work/help.err" || status=$?
expect "--help to a file" "$status" 0 "$work/help.out" "Usage: ovixsmart-demo [--sample | --drives DIR]"
[ ! -s "$work/help.err" ] || fail "--help wrote to standard error: $(cat "$work/help.err")"

status=0
"$wine" "$demo" --bogus > "$work/bogus.out" 2> "$work/bogus.err" || status=$?
expect "--bogus, errors to a file" "$status" 1 "$work/bogus.err" "ovixsmart-demo: unknown argument: --bogus"
expect "--bogus, errors to a file" "$status" 1 "$work/bogus.err" "Usage: ovixsmart-demo"
[ ! -s "$work/bogus.out" ] || fail "--bogus wrote to standard output: $(cat "$work/bogus.out")"

# Standard output closed: the program looks for a console to write to, finds none, and still
# writes its errors to the file standard error leads to.
status=0
"$wine" "$demo" --bogus >&- 2> "$work/closed.err" || status=$?
expect "--bogus, output closed" "$status" 1 "$work/closed.err" "ovixsmart-demo: unknown argument: --bogus"

# Led to a file by cmd.exe, as a user of the Windows console does.
windows_path() { echo "Z:${1//\//\\}"; }
status=0
"$wine" cmd /c "$(windows_path "$demo") --help > $(windows_path "$work/cmd.out")" < /dev/null > /dev/null 2>&1 || status=$?
expect "--help to a file by cmd.exe" "$status" 0 "$work/cmd.out" "Usage: ovixsmart-demo [--sample | --drives DIR]"

exit $failed
