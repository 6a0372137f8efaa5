#!/usr/bin/env bash
# Runs a command as an ordinary user, for tests of what file permissions allow: they do not bind
# root, so under root the command runs as "nobody", with a home of its own; any other user is
# ordinary already and runs it as it is.
# Usage: tests/as_user.sh [--only-as-root] COMMAND [ARGUMENTS...]
# With --only-as-root a run by any other user is skipped (exit 77), for a command the tests
# already run as that user.
set -euo pipefail
if [ "${1:-}" = --only-as-root ]; then
  shift
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: not run by root, so the tests' own run covers this as an ordinary user"
    exit 77
  fi
fi
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi

# A home of its own unless the command sets one (env HOME=... COMMAND), in the run's directory
# when an end-to-end test runs it (tests/e2e/lib.sh); its temporary files go there too (the
# caller's may be closed to the user).
suite_dir=/tmp
[ -z "${TAVREL_SUITE:-}" ] || suite_dir=$TAVREL_TEST_TMP
home=$(mktemp -d "$suite_dir/tavrel-nobody.XXXXXX")
trap 'rm -rf "$home"' EXIT
chown nobody:nogroup "$home"
env -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$home" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups "$@" &
child=$!
# A signal to this script (a test ending the clock) goes on to the command.
trap 'kill -TERM "$child" 2> /dev/null' TERM INT HUP
rc=0
while :; do
  wait "$child" && rc=0 || rc=$?
  kill -0 "$child" 2> /dev/null || break
done
exit $rc
