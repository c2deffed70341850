#!/usr/bin/env bash
# Usage: completion.sh COMPLETION_FILE TOOL DEVICES_JSON
# Loads the bash completion of tintora_device (with bash-completion's helpers) and checks
# the completions of a few command lines.
. "$(dirname "$0")/lib.sh"
completion=$1 tool=$2 devices=$3
helpers=/usr/share/bash-completion/bash_completion
need_file "$helpers" "bash-completion (Debian package bash-completion)"
need_file "$completion" "the completion file"
scratch_dir
touch "$scratch/devices.json" "$scratch/device-notes.txt" "$scratch/other.json"

completion_function=_tintora_device

expect "tintora_device --s" --show-path
expect "tintora_device --d" --db-file --device
expect "tintora_device -l --j" --json
expect "tintora_device -c m" monitor
expect "tintora_device -c " camera monitor printer scanner
expect "tintora_device --db-file $scratch/dev" "$scratch/device-notes.txt" "$scratch/devices.json"
expect "tintora_device -a -f $scratch/o" "$scratch/other.json"
# A word that is no option gets no completion.
expect "tintora_device -l x" ""

# Device positions come from listing the database the command line names.
if [ -x "$tool" ] && [ -f "$devices" ]; then
  count=$("$tool" -l --db-file "$devices" 2>/dev/null </dev/null | grep -c '^[0-9][0-9]* : ')
  [ "$count" -gt 1 ] || fail "the example database lists $count devices; need at least 2"
  expect "$tool --db-file $devices -d " $(seq 0 $((count - 1)))
  expect "$tool --db-file=$devices --device 1" $(seq 0 $((count - 1)) | grep '^1')
  # With -c the positions count the devices of that class alone.
  printers=$("$tool" -l -c printer --db-file "$devices" 2>/dev/null </dev/null | grep -c '^[0-9][0-9]* : ')
  [ "$printers" -lt "$count" ] || fail "the example database needs devices other than printers"
  expect "$tool -c printer --db-file $devices -d " $(seq 0 $((printers - 1)))
  expect "$tool --db-file $devices -c printer --device " $(seq 0 $((printers - 1)))
  # A database path typed with ~ is the home's.
  mkdir -p "$scratch/home"
  cp "$devices" "$scratch/home/x.json"
  HOME=$scratch/home expect "$tool --db-file ~/x.json -d " $(seq 0 $((count - 1)))
  HOME=$scratch/home expect "$tool --db-file=~/x.json -d " $(seq 0 $((count - 1)))
else
  fail "device positions need the tool ($tool) and the example database ($devices)"
fi
[ $failures -eq 0 ] || fail "$failures completion checks failed"
echo "completion ok"
