#!/usr/bin/env bash
# The short form of the long run (soak.sh): ten alerts in a row, each exactly once and on time,
# with the settings file valid after each.
exec bash "$(dirname "$0")/soak.sh" 10 "$1"
