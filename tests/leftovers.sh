#!/usr/bin/env bash
# What the tests that start servers of their own leave behind, checked once they have all ended.
#   leftovers.sh begin    the run's directory (TAVREL_TEST_TMP, else TAVREL_TEST_TMP_DEFAULT),
#                         before the first such test; it must hold nothing yet
#   leftovers.sh check    after the last: lists every process of theirs still running (each has
#                         TAVREL_SUITE, the directory's name, in its environment), every X
#                         socket (or lock file) of a display one of them started and left
#                         (scripts/servers.sh notes each in the directory), and every folder left
#                         in the directory; fails if there is any, and then removes them.
set -euo pipefail
dir=${TAVREL_TEST_TMP:-${TAVREL_TEST_TMP_DEFAULT:?}}
TAVREL_SUITE=${dir##*/}

if [ "$1" = begin ]; then
  # Open to all (not writable): tests run some programs as another user, with a home in here.
  mkdir -p "$dir"
  chmod 755 "$dir"
  held=$(find "$dir" -mindepth 1 -maxdepth 1 ! -name displays)
  if [ -n "$held" ]; then
    echo "$dir is in use by another run in this build directory, or holds what an earlier run"
    echo "left when it was stopped before its check; remove it once no run uses it:"
    echo "$held"
    exit 1
  fi
  : > "$dir/displays"
  echo "the tests keep their folders in $dir"
  exit 0
fi

# Without the directory, no test that needs it has run since the last check.
[ -d "$dir" ] || { echo "ok: no test made servers of its own since the last check"; exit 0; }

# ours PID: the process is none of this script's own.
ours() {
  local pid=$1
  while [ "$pid" -gt 1 ]; do
    [ "$pid" -eq $$ ] && return 1
    pid=$(awk '{ print $4 }' "/proc/$pid/stat" 2> /dev/null) || return 1
  done
  return 0
}

# suite_processes: "PID COMMAND LINE" of each process with this suite's mark.
suite_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    tr '\0' '\n' 2> /dev/null < "$environ" | grep -qx "TAVREL_SUITE=$TAVREL_SUITE" || continue
    ours "$pid" || continue
    echo "$pid $(tr '\0' ' ' 2> /dev/null < "/proc/$pid/cmdline")"
  done
}

found=()
# A test's last programs may still be on their way out for a moment after it ended.
for _ in $(seq 50); do
  processes=$(suite_processes)
  [ -z "$processes" ] && break
  sleep 0.2
done
if [ -n "$processes" ]; then
  while read -r line; do found+=("process $line"); done <<< "$processes"
fi

source "$(dirname "$0")/../scripts/servers.sh"
x_files=()
while read -r pid number inode; do
  [ -n "$number" ] || continue
  for file in $(x_leftovers "$number" "$pid" "$inode"); do
    found+=("$file (display :$number, X server $pid)")
    x_files+=("$file")
  done
done < "$dir/displays"

for entry in "$dir"/* "$dir"/.[!.]*; do
  [ -e "$entry" ] || continue
  [ "$entry" = "$dir/displays" ] || found+=("folder $entry")
done

if [ ${#found[@]} -eq 0 ]; then
  echo "ok: the tests left no process, X lock file, socket or folder behind ($(wc -l < "$dir/displays") X servers started)"
  rm -rf "$dir"
  exit 0
fi
echo "FAIL: the tests left behind:"
printf '  %s\n' "${found[@]}"
# Cleared, so the next run starts clean.
if [ -n "$processes" ]; then
  while read -r pid _; do kill -KILL "$pid" 2> /dev/null || true; done <<< "$processes"
fi
rm -f "${x_files[@]}"
rm -rf "$dir" 2> /dev/null || true
exit 1
