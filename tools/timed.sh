#!/usr/bin/env bash
# Runs a command and prints its wall time when it ends, keeping its exit
# code (the Makefile times its builds with it).
#   tools/timed.sh LABEL CMD...
. "$(dirname "$0")/timing.sh"
cv_timed "$@"
