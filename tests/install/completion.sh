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

# complete_line LINE: the sorted completions of LINE, cursor at its end, one per line.
complete_line() {
  bash --norc --noprofile -c '
    . "$1" && . "$2" || exit 2
    COMP_LINE=$3 COMP_POINT=${#3} COMP_TYPE=9 COMP_KEY=9
    read -r -a COMP_WORDS <<<"$3"
    [[ $3 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _tintora_device tintora_device "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$helpers" "$completion" "$1" </dev/null
}

failures=0
expect() { # LINE EXPECTED...
  local line=$1 got wanted
  shift
  got=$(complete_line "$line" | paste -sd' ')
  wanted=$(printf '%s\n' "$@" | sort | paste -sd' ')
  if [ "$got" != "$wanted" ]; then
    echo "completing '$line': expected '$wanted', got '$got'" >&2
    failures=$((failures + 1))
  fi
}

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
else
  fail "device positions need the tool ($tool) and the example database ($devices)"
fi
[ $failures -eq 0 ] || fail "$failures completion checks failed"
echo "completion ok"
