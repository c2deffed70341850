#!/usr/bin/env bash
# Usage: exported_symbols.sh LIBRARY HEADER VERSION_NODE
# The shared library exports exactly the functions and globals the public header declares,
# each under the symbol version VERSION_NODE, and its SONAME is libTintora.so.<major>.
. "$(dirname "$0")/lib.sh"
library=$1 header=$2 node=$3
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

# Every exported name carries the version node.
objdump -T "$library" | awk -v node="$node" '
  / D[FO] / && !/\*UND\*/ && $(NF-1) != node {
    print "  " $NF " has version " $(NF-1); bad = 1 }
  END { exit bad }' >&2 || { echo "symbols outside $node" >&2; status=1; }

soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
case $soname in
  libTintora.so.[0-9]*) ;;
  *) echo "unexpected SONAME '$soname'" >&2; status=1 ;;
esac
[ $status -eq 0 ] && echo "$(wc -l <"$scratch/declared") names exported as $node, SONAME $soname"
exit $status
