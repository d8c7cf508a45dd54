#!/bin/sh
# file_transfer both ways on simulated lines: a file of 300 bytes goes to a simulated
# receiver and comes from a simulated sender; each copy is the file and the fill of its
# last block (384 bytes). At 9600, the rate a port opens with, the receiver's first
# invitation arrives whole: sent at another rate than the line is then set to, it is
# garbled and the send waits for the next one, 10 s later.
set -eu
program=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
head -c 300 /dev/urandom > "$dir/data.bin"

BRISK_COM1="sim:receiver,save=$dir/taken.bin" "$program" send "$dir/data.bin"
BRISK_COM1="sim:sender,file=$dir/data.bin" "$program" receive "$dir/got.bin"
for copy in taken got; do
    cmp -n 300 "$dir/data.bin" "$dir/$copy.bin"
    size=$(wc -c < "$dir/$copy.bin")
    [ "$size" -eq 384 ] || { echo "check_transfer: $copy.bin has $size bytes" >&2; exit 1; }
done
echo "both copies equal the file"
