#!/usr/bin/env bash
# Runs every fuzz harness of a BRISK_FUZZ build on a copy of its seed corpus for a fixed
# time, and prints its executions per second and coverage. A finding (sanitizer report,
# broken oracle, time-out) stops the run with status 1; its reproducer is kept in
# BUILD/fuzz-findings/.
#
#   tests/fuzz/run.sh BUILD [SECONDS]      (20 s per harness by default)
set -euo pipefail
build=$1
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
status=0
for corpus in "$here"/corpus/*/; do
    name=$(basename "$corpus")
    harness="$build/tests/fuzz/${name}_fuzz"
    mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
    cp "$corpus"/* "$work/$name/corpus/"
    echo "== $name: $seconds s"
    if ! "$harness" "$work/$name/corpus" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=2560 \
            -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" >"$work/$name/log" 2>&1; then
        status=1
        mkdir -p "$findings"
        cp "$work/$name/artifacts"/* "$findings/" 2>/dev/null || true
        grep -E "oracle:|ERROR:|SUMMARY:" "$work/$name/log" | head -5
        echo "   finding kept in $findings"
    fi
    grep -E "^#[0-9]+[[:space:]]+DONE" "$work/$name/log" | sed 's/^/   /' || true
    grep -E "stat::(number_of_executed_units|average_exec_per_sec)" "$work/$name/log" | sed 's/^/   /' || true
done
exit $status
