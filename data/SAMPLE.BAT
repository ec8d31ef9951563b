#!/bin/sh
# SAMPLE.BAT: how a BBS starts Vek Oil for a caller. On Linux it is a shell
# script; copy it, set the two paths, and give it to the BBS as the door's
# command line (one copy, or one configuration file, per node).
#
#   sh SAMPLE.BAT [configuration file] [/L]
#
# The door runs in its data directory, where setup wrote VEKOIL.CFG and where
# the player file, high scores and logs are kept.
DOOR_DIR=/path/to/the/door/directory
VEKOIL=/usr/local/bin/VEKOIL

# The caller's line for the COM port the drop file names, when it is not
# /dev/ttyS<n-1> (a telnet or SSH front end gives a pseudo-terminal):
# export VEKOIL_COM1=/dev/pts/5

cd "$DOOR_DIR" || exit 1
exec "$VEKOIL" "${1:-VEKOIL.CFG}" ${2:+"$2"}
