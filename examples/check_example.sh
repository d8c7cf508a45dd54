#!/bin/sh
# Runs an example and checks how it ended: check_example.sh STATUS TEXT [NAME=VALUE...]
# PROGRAM [ARGUMENT...]. Passes when the program exits with STATUS and its output (standard
# output and error together) holds TEXT.
set -u
status=$1 text=$2
shift 2
output=$(env "$@" 2>&1)
got=$?
printf '%s\n' "$output"
if [ "$got" -ne "$status" ]; then
    echo "check_example: exit status $got, expected $status" >&2
    exit 1
fi
case $output in
    *"$text"*) exit 0 ;;
esac
echo "check_example: the output does not hold \"$text\"" >&2
exit 1
