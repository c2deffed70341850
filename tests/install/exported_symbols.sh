#!/usr/bin/env bash
# Usage: exported_symbols.sh LIBRARY HEADER VERSION_SCRIPT
# The shared library exports exactly the functions and globals the public header declares,
# each under the symbol version node that the version script gives it (the release that
# added it: callers linked against an older release find its names where they were), and
# its SONAME is libTintora.so.<major>.
. "$(dirname "$0")/lib.sh"
library=$1 header=$2 version_script=$3
need_file "$library" "the shared library (build the Tintora target)"
scratch_dir

# Public names: the identifier in front of "(" or ";" on every declaration marked for
# export (the declarations keep the name on the line of the export marker).
grep -v '^#' "$header" | grep -o 'TINTORA_API[^(;]*[(;]' |
  sed -E 's/.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[(;]$/\1/' | sort -u >"$scratch/declared"
[ -s "$scratch/declared" ] || fail "no exported declarations found in $header"

# Defined dynamic symbols, without the version node's own absolute symbol.
nm -D --defined-only "$library" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' |
  sort -u >"$scratch/exported"

status=0
comm -23 "$scratch/declared" "$scratch/exported" >"$scratch/missing"
if [ -s "$scratch/missing" ]; then
  echo "declared in the header but not exported:" >&2
  sed 's/^/  /' "$scratch/missing" >&2
  status=1
fi
comm -13 "$scratch/declared" "$scratch/exported" >"$scratch/extra"
if [ -s "$scratch/extra" ]; then
  echo "exported but not declared in the header:" >&2
  sed 's/^/  /' "$scratch/extra" >&2
  status=1
fi

# "name node" for every name of the version script, and for every exported symbol.
awk '/^[A-Za-z_0-9.]+ *\{/ { node = $1 }
     node && /^ +[A-Za-z_][A-Za-z0-9_]*;/ { sub(/;.*/, "", $1); print $1, node }' \
  "$version_script" | sort >"$scratch/script_nodes"
grep -q ' TINTORA_0.1$' "$scratch/script_nodes" || fail "no TINTORA_0.1 names in $version_script"
objdump -T "$library" | awk '/ D[FO] / && !/\*UND\*/ && !/\*ABS\*/ { print $NF, $(NF-1) }' |
  sort >"$scratch/library_nodes"
if ! diff -u "$scratch/script_nodes" "$scratch/library_nodes" >"$scratch/node_diff"; then
  echo "symbol versions differ from $version_script (- script, + library):" >&2
  cat "$scratch/node_diff" >&2
  status=1
fi

soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
case $soname in
  libTintora.so.[0-9]*) ;;
  *) echo "unexpected SONAME '$soname'" >&2; status=1 ;;
esac
[ $status -eq 0 ] && echo "$(wc -l <"$scratch/declared") names exported in" \
  "$(awk '{ print $2 }' "$scratch/script_nodes" | sort -u | tr '\n' ' ')nodes, SONAME $soname"
exit $status
