#!/usr/bin/env bash
# Usage: completion_tintora.sh COMPLETION_FILE TOOL DEVICES_JSON
# Loads the bash completion of tintora (with bash-completion's helpers) and checks the
# completions of commands, options, device positions and connector names. The commands are the
# tool's own (its --list-commands), so "tintora" on the completed lines is the tool under test.
. "$(dirname "$0")/lib.sh"
completion=$1 tool=$2 devices=$3
need_file /usr/share/bash-completion/bash_completion "bash-completion (Debian package bash-completion)"
need_file "$completion" "the completion file"
scratch_dir
completion_function=_tintora
touch "$scratch/monitor.edid" "$scratch/mine.icc"
# A display tree with two connected displays and one connector without a display.
export TINTORA_SYSFS_ROOT=$scratch/sys
mkdir -p "$scratch/sys/class/drm/card0" "$scratch/sys/class/drm/card0-DP-1" \
  "$scratch/sys/class/drm/card0-HDMI-A-1" "$scratch/sys/class/drm/card1-eDP-1"
echo edid >"$scratch/sys/class/drm/card0-DP-1/edid"
echo edid >"$scratch/sys/class/drm/card0-HDMI-A-1/edid"
: >"$scratch/sys/class/drm/card1-eDP-1/edid"

[ -x "$tool" ] || fail "the tool is missing: $tool"
mkdir "$scratch/bin"
ln -s "$tool" "$scratch/bin/tintora"
export PATH=$scratch/bin:$PATH

# The commands and a command's verbs are those the tool's command table lists.
commands=$("$tool" --list-commands)
expect "tintora " $(awk '!seen[$1]++ { print $1 }' <<<"$commands")
grep -qx 'key get' <<<"$commands" || fail "the tool lists no 'key get': $commands"
expect "tintora g" gamut
# What another tool lists is what its completion offers: nothing is kept in the file.
mkdir "$scratch/other"
cat >"$scratch/other/tintora" <<'EOF'
#!/bin/sh
case $1 in
  --list-commands) printf 'alpha\nbeta one\nbeta two\n' ;;
  --list-options) [ "$2 $3" = "beta two" ] && printf -- '--gamma\n' ;;
esac
EOF
chmod +x "$scratch/other/tintora"
expect "$scratch/other/tintora " alpha beta
expect "$scratch/other/tintora beta " one two
expect "$scratch/other/tintora alpha " ""
expect "$scratch/other/tintora beta two --" --gamma --help
expect "tintora --db-file x.json s" set show
expect "tintora --sys" --system
expect "tintora key " delete get list set
expect "tintora key list --" --depth --help --scope
expect "tintora import " ucmm
expect "tintora apply --print " hyprland kwin sway weston
expect "tintora verify --" --connector --display --edid-profiles --help
expect "tintora key get a --scope " all system user
expect "tintora list --" --class --help --json
expect "tintora list --class p" printer
expect "tintora add s" scanner
expect "tintora show 0 --" --connector --edid --help --json
expect "tintora profile 0 --" --connector --edid --help --json --path
expect "tintora assign 0 --i" --install
expect "tintora assign 0 --m" --match
expect "tintora profiles --" --help --json
expect "tintora make-profile 0 --" --assign --connector --edid --force --help --output --v2
expect "tintora assign 0 --install $scratch/mi" "$scratch/mine.icc"
expect "tintora add-monitor $scratch/mon" "$scratch/monitor.edid"
expect "tintora set --connector " DP-1 HDMI-A-1
expect "tintora show --connector=H" HDMI-A-1
# A device named by its display takes no position.
expect "tintora set --connector DP-1 " ""
# Displays on two cards that share a connector name are named with their card; an edid
# that is not a regular file is not a display.
mkdir -p "$scratch/sys/class/drm/card1-DP-1" "$scratch/sys/class/drm/card1-DP-2"
echo edid >"$scratch/sys/class/drm/card1-DP-1/edid"
mkfifo "$scratch/sys/class/drm/card1-DP-2/edid"
expect "tintora set --connector " HDMI-A-1 card0-DP-1 card1-DP-1

# Device positions come from listing the database the command line names.
if [ -x "$tool" ] && [ -f "$devices" ]; then
  count=$("$tool" --db-file "$devices" list 2>/dev/null </dev/null | grep -c '^[0-9][0-9]*  ')
  [ "$count" -gt 1 ] || fail "the example database lists $count devices; need at least 2"
  expect "$tool --db-file $devices show " $(seq 0 $((count - 1)))
  expect "$tool --db-file=$devices remove 1" $(seq 0 $((count - 1)) | grep '^1')
  expect "$tool --db-file $devices set 0 " ""
else
  fail "device positions need the tool ($tool) and the example database ($devices)"
fi
[ $failures -eq 0 ] || fail "$failures completion checks failed"
echo "completion ok"
