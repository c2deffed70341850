# Shared by the install and package tests. Sourced, not run.
#
#   scratch_dir              makes $scratch, removed when the script ends
#   need_file PATH WHAT      fails with a clear message when PATH is missing
#   seed_user_database FILE  makes FILE the user's database below $scratch/config and
#                            points XDG_CONFIG_HOME there
#   check_listing JSON OUT   compares the output of examples/consumer with the devices of JSON
#   check_translated TOOL    checks that TOOL -h speaks German from the catalogues it finds
#                            itself (TN_LOCALEDIR unset)
#   expect LINE WORDS...     checks the bash completions of LINE (the completion file
#                            $completion, its function $completion_function; counts
#                            mismatches in $failures)
set -euo pipefail
# Output is checked with grep -q on a here-string, never through a pipe: grep -q stops reading
# at its first match, and a producer that still writes then dies of SIGPIPE, which pipefail
# turns into a failure now and then.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch_dir() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tintora-install.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
}

need_file() {
  [ -e "$1" ] || fail "$2 is missing: $1"
}

seed_user_database() {
  need_file "$1" "the example database"
  mkdir -p "$scratch/config/color/settings"
  cp "$1" "$scratch/config/color/settings/tintora.json"
  export XDG_CONFIG_HOME=$scratch/config
  unset SUDO_UID SUDO_GID
}

# The German usage text needs the de_DE.UTF-8 locale, which scripts/test makes; without it
# the check says so and is left out.
check_translated() {
  local tool=$1 text
  if ! grep -qix 'de_DE\.utf-\?8' <<<"$(locale -a 2>/dev/null)"; then
    echo "note: no de_DE.UTF-8 locale, so the translation of $tool is not checked"
    return 0
  fi
  text=$(env -u TN_LOCALEDIR -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 "$tool" -h 2>&1 </dev/null || true)
  case $text in
    *Benutzung*) ;;
    *) fail "$tool did not find its German catalogue: $text" ;;
  esac
}

# The consumer's lines for every device of the built-in classes, in the numbering of the
# database (classes monitor, scanner, printer, camera; elements in array order).
check_listing() {
  python3 - "$1" "$2" <<'PY'
import json, sys
document = json.load(open(sys.argv[1]))
lines = open(sys.argv[2]).read().splitlines()
node = document.get("org", {}).get("zephyrane", {}).get("tintora", {}).get("device", {})
expected = []
for device_class in ("monitor", "scanner", "printer", "camera"):
    devices = node.get(device_class)
    if isinstance(devices, list):
        expected.extend((device_class, device) for device in devices)
header = "# database file 0: %d devices" % len(expected)
if not lines or lines[0] != header:
    sys.exit("expected %r as the first line, got %r" % (header, lines[:1]))
if len(expected) == 0:
    sys.exit("the example database holds no device of the built-in classes")
listed = lines[1:]
if len(listed) != len(expected):
    sys.exit("expected %d device lines, got %d:\n%s" % (len(expected), len(listed), "\n".join(listed)))
for pos, ((device_class, device), line) in enumerate(zip(expected, listed)):
    if not line.startswith("%d %s" % (pos, device_class)):
        sys.exit("line %d: expected position %d class %s: %r" % (pos + 1, pos, device_class, line))
    if isinstance(device, dict):
        for key, value in device.items():
            if isinstance(value, str) and ' %s="%s"' % (key, value) not in line:
                sys.exit("line %d: %s=%r missing: %r" % (pos + 1, key, value, line))
print("listing of %d devices matches" % len(expected))
PY
}

# complete_line LINE: the sorted completions of LINE, cursor at its end, one per line.
complete_line() {
  bash --norc --noprofile -c '
    . "$1" && . "$2" || exit 2
    COMP_LINE=$4 COMP_POINT=${#4} COMP_TYPE=9 COMP_KEY=9
    read -r -a COMP_WORDS <<<"$4"
    [[ $4 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "$3" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ /usr/share/bash-completion/bash_completion \
    "$completion" "$completion_function" "$1" </dev/null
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
