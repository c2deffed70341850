#!/usr/bin/env bash
# Usage: readme_examples.sh SOURCE_DIR BUILD_DIR LIBRARY TINTORA_DEVICE
# What README.md shows holds for this build:
#   - every ```c block is a whole program that compiles warning-free against the build's
#     header and library and runs against a scratch HOME: first without a database, then
#     with the user's database holding the example monitor (made from the record the EDID
#     example prints) with a profile, which the examples then find, and the profile's file
#     in the scratch HOME's ICC folder, which the display-profile example prints;
#   - every `$ tintora_device ...` line of a console block whose output is shown (and not
#     sent to /dev/null) prints that output, the warnings' clock and source line aside,
#     with /home/you standing for the scratch HOME;
#   - cpack writes the packages to the folder the README names.
# CFLAGS and LDFLAGS from the environment are added (sanitizer builds need them).
. "$(dirname "$0")/lib.sh"
source=$1 build=$2 library=$3 tool=$4
readme=$source/README.md
scratch_dir
need_file "$readme" "README.md"
need_file "$library" "the built library"

# Splits the ```c blocks into $scratch/example_N.c.
awk -v dir="$scratch" '
  /^```/ {
    if (open) { open = 0; c = 0 } else { open = 1; c = ($0 == "```c") }
    if (c) file = dir "/example_" ++count ".c"
    next
  }
  c { print > file }
' "$readme"
examples=("$scratch"/example_*.c)
[ -e "${examples[0]}" ] || fail "README.md holds no C example"

home=$scratch/home/you
run_examples() { # OUTPUT: runs every example with the EDID file, all output into OUTPUT
  : >"$1"
  for program in "${examples[@]%.c}"; do
    # The system's database and ICC folders are the scratch folder's too, and stay empty.
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u SUDO_UID -u SUDO_GID \
      XDG_CONFIG_DIRS="$scratch/xdg" XDG_DATA_DIRS="$scratch/share" \
      HOME="$home" "$program" "$source/examples/tintora-td24.edid" </dev/null >>"$1" 2>&1 ||
      { cat "$1"; fail "$(basename "$program").c (from README.md) exited with $?"; }
  done
}

mkdir -p "$home"
for example in "${examples[@]}"; do
  # shellcheck disable=SC2086 # flags are word lists
  cc -std=c99 -Wall -Wextra -Werror ${CFLAGS:-} -I"$source/src/libtintora" \
    -o "${example%.c}" "$example" "$library" -Wl,-rpath,"$(dirname "$library")" ${LDFLAGS:-} \
    2>"$scratch/cc.log" ||
    { cat -n "$example"; cat "$scratch/cc.log"; fail "$(basename "$example") of README.md does not compile"; }
done
run_examples "$scratch/without_database.txt"

# The user's database: the example monitor as the EDID example describes it, with a profile.
python3 - "$scratch/without_database.txt" "$home/.config/color/settings/tintora.json" <<'PY'
import json, os, sys
records = [json.loads(line) for line in open(sys.argv[1]) if line.startswith("{")]
records = [record for record in records if "EDID_md5" in record]
if not records:
    sys.exit("FAIL: no C example of README.md printed the monitor's record")
monitor = dict(records[0], profile_name="Tintora-TD24.icc")
os.makedirs(os.path.dirname(sys.argv[2]), exist_ok=True)
document = {"org": {"zephyrane": {"tintora": {"device": {"monitor": [monitor]}}}}}
json.dump(document, open(sys.argv[2], "w"))
PY
grep -qxF "no profile for this display" "$scratch/without_database.txt" ||
  { cat "$scratch/without_database.txt"; fail "the C examples found a profile without a database"; }
profile=$home/.local/share/color/icc/Tintora-TD24.icc
mkdir -p "$(dirname "$profile")"
: >"$profile"
run_examples "$scratch/with_database.txt"
for line in "first monitor's profile: Tintora-TD24.icc" "registered as device 0" \
  "display profile: $profile"; do
  grep -qxF "$line" "$scratch/with_database.txt" ||
    { cat "$scratch/with_database.txt"; fail "the C examples did not print: $line"; }
done

# The console blocks' tintora_device commands with the output shown below each, one
# NUL-separated command and output pair after another.
awk '
  function flush() { if (command != "") printf "%s%c%s%c", command, 0, output, 0; command = "" }
  /^```/ {
    if (open) { flush(); open = 0 } else { open = 1; console = ($0 == "```") }
    next
  }
  !open || !console { next }
  /^\$ / {
    flush()
    if ($0 ~ /^\$ tintora_device / && $0 !~ />/) {
      command = substr($0, 3); sub(/[ ]+#.*$/, "", command); output = ""
    }
    next
  }
  command != "" { output = output $0 "\n" }
' "$readme" >"$scratch/commands"

# The clock and the source line of a warning change from run to run and build to build.
normalise() { sed -E 's/^WARNING [0-9.]+: +([a-z_]+):[0-9]+ /WARNING \1 /'; }

cp "$source/examples/devices.json" "$home/.config/color/settings/tintora.json"
shown=0
if [ ! -x "$tool" ]; then
  echo "note: tintora_device is not built, so its shown output is not compared"
  : >"$scratch/commands"
  shown=-1
fi
while IFS= read -r -d '' command && IFS= read -r -d '' expected; do
  shown=$((shown + 1))
  read -r -a words <<<"${command#tintora_device }"
  actual=$(cd "$source" && env -u XDG_CONFIG_HOME -u XDG_CONFIG_DIRS -u SUDO_UID -u SUDO_GID \
             -u TN_DEBUG LANG=C LC_ALL=C HOME="$home" "$tool" "${words[@]}" 2>&1 </dev/null || true)
  actual=${actual//$scratch/}
  if [ "$(normalise <<<"$actual")" != "$(normalise <<<"${expected%$'\n'}")" ]; then
    diff <(normalise <<<"${expected%$'\n'}") <(normalise <<<"$actual") || true
    fail "README.md shows other output for: $command"
  fi
done <"$scratch/commands"
if [ "$shown" -ge 0 ]; then
  [ "$shown" -gt 0 ] || fail "README.md shows no tintora_device command with its output"
  grep -qF -- '-j -d 9 -w' "$scratch/commands" || fail "the -j -d 9 -w example was not compared"
fi

# Where cpack puts the packages.
grep -qF 'writes them to `build/packages/`' "$readme" || fail "README.md does not say where cpack writes"
grep -qxF "set(CPACK_PACKAGE_DIRECTORY \"$build/packages\")" "$build/CPackConfig.cmake" ||
  fail "cpack does not write to $build/packages"
echo "ok: ${#examples[@]} C examples, $((shown < 0 ? 0 : shown)) tintora_device commands compared"
