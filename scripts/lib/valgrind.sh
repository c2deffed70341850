# shellcheck shell=bash
# Sourced by scripts/test --valgrind: runs the tests and the tool under valgrind memcheck.
# Every process (the test binaries, the tool they start, the children they fork) writes its
# own log into BUILD/valgrind/, so no log overwrites another. Any log with an error or a
# definitely lost block fails the run and is printed. System programs the tests start (the
# shell, python3) run without valgrind.

# The memcheck options of every checked process; $1 is the log directory, which holds a copy
# of the suppressions too.
valgrind_options() {
  printf '%s\n' --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --trace-children=yes \
    '--trace-children-skip=/bin/*,/usr/bin/*,/sbin/*,/usr/sbin/*' --num-callers=30 \
    --vgdb=no "--suppressions=$1/valgrind.supp" "--log-file=$1/%p.%n.log"
}

# ctest under memcheck without the tests too heavy or of no use under valgrind (see
# scripts/test). The tests' own exit codes, valgrind's among them, decide ctest's result.
# ctest looks for one log per test where it would have put it; the logs per process are
# what counts here, so its note about each missing one is dropped.
valgrind_ctest() {
  local build=$1 jobs=$2 logs=$3
  local options
  options=$(valgrind_options "$logs" | tr '\n' ' ')
  ctest --test-dir "$build" -T memcheck --overwrite "MemoryCheckCommandOptions=$options" \
    -LE '^(install|po|man)$|heavy' --timeout 900 --output-on-failure -j "$jobs" 2>&1 |
    grep -v '^Cannot find memory tester output file'
}

# The tool on the example database: listings, JSON, an add and an erase written back to a
# copy, the user's database found through XDG_CONFIG_HOME, and a refused write.
valgrind_tool_runs() {
  local build=$1 logs=$2
  local tool="$PWD/$build/src/tools/tintora_device/tintora_device"
  local scratch failed=0
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tintora-valgrind.XXXXXX")
  local copy="$scratch/db.json" user_db="$scratch/config/color/settings/tintora.json"
  local -a options
  mapfile -t options < <(valgrind_options "$logs")
  mkdir -p "$scratch/home" "${user_db%/*}"
  cp examples/devices.json "$copy"
  cp examples/devices.json "$user_db"

  # expect EXIT ARGS...: runs the tool under valgrind; a different exit code is a failure.
  expect() {
    local want=$1 got=0
    shift
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CONFIG_DIRS="$scratch/xdg" \
      valgrind "${options[@]}" "$tool" "$@" >>"$scratch/tool.log" 2>&1 || got=$?
    if [ "$got" -ne "$want" ]; then
      echo "valgrind: tintora_device $* ended with $got, not $want" >&2
      failed=1
    fi
  }
  expect 0 -l --long --db-file examples/devices.json
  expect 0 -l -j --db-file examples/devices.json
  expect 0 -a -f tests/tools/data/new_devices.json -w --db-file "$copy"
  expect 0 -e -d 1 -w --db-file "$copy"
  expect 0 -l -v --long -d 2
  expect 1 -j -d 9 -w
  [ "$failed" -eq 0 ] || sed -n '1,60p' "$scratch/tool.log" >&2
  rm -rf "$scratch"
  return "$failed"
}

# Prints every log that reports an error or a definite leak; fails when there is one.
valgrind_logs_clean() {
  local logs=$1 log bad=0 total=0
  for log in "$logs"/*.log; do
    [ -e "$log" ] || continue
    total=$((total + 1))
    grep -q 'ERROR SUMMARY: [1-9]' "$log" || continue
    bad=$((bad + 1))
    if [ "$bad" -le 5 ]; then
      echo "== $log" >&2
      grep -v '^==[0-9]*== *$' "$log" | sed -n '1,80p' >&2
    fi
  done
  echo "valgrind: $total processes checked, $bad with errors or definite leaks"
  [ "$total" -gt 0 ] && [ "$bad" -eq 0 ]
}

valgrind_check() {
  local build=$1 jobs=$2 kept="$1/valgrind" logs status=0
  # The processes write their logs into a folder of /tmp open to all, like /tmp itself, and
  # read the suppressions from there: some tests run the tool as another user, who cannot
  # reach a checkout inside a private folder (a plain mktemp -d directory). The logs end up
  # in BUILD/valgrind.
  logs=$(mktemp -d "${TMPDIR:-/tmp}/tintora-valgrind-logs.XXXXXX") && chmod 1777 "$logs"
  cp tests/valgrind.supp "$logs/" && chmod 0644 "$logs/valgrind.supp"
  valgrind_ctest "$build" "$jobs" "$logs" || status=1
  valgrind_tool_runs "$build" "$logs" || status=1
  rm -rf "$kept" && mv "$logs" "$kept" && logs=$(cd "$kept" && pwd)
  valgrind_logs_clean "$logs" || status=1
  [ "$status" -eq 0 ] || echo "scripts/test --valgrind: failed (logs in $logs)" >&2
  return "$status"
}
