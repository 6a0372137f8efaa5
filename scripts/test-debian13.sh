#!/usr/bin/env bash
# Runs every test on Debian 13 (Qt 6.8) from a Debian 12 or 13 machine, in a root of its own (see
# scripts/test-release.sh); extra arguments go to ctest, or with --bench to bench/bench.py.
exec "$(dirname "${BASH_SOURCE[0]}")/test-release.sh" debian13 "$@"
