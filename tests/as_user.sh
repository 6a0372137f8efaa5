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

home=$(mktemp -d /tmp/tavrel-nobody.XXXXXX)
trap 'rm -rf "$home"' EXIT
chown nobody:nogroup "$home"
rc=0
env -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR HOME="$home" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups "$@" || rc=$?
exit $rc
