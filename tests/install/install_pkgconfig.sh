#!/usr/bin/env bash
# Usage: install_pkgconfig.sh BUILD_DIR SOURCE_DIR
# Installs the build into a scratch prefix, checks what tintora.pc says, compiles the
# version check consumer_pc.c and the example examples/consumer with the flags pkg-config
# gives for tintora, and runs both (the example on examples/devices.json as the user's
# database), and checks that the installed tool finds its catalogues in the scratch prefix.
# CFLAGS and LDFLAGS from the environment are added (sanitizer builds need them).
. "$(dirname "$0")/lib.sh"
build=$1 source=$2
here=$(dirname "$0")
scratch_dir
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name tintora.pc | head -n1)
need_file "$pc" "the installed tintora.pc"
export PKG_CONFIG_PATH=$(dirname "$pc")

# The .pc file finds its prefix relative to itself, so no --define-variable is needed.
[ "$(pkg-config --modversion tintora)" = 0.3.0 ] || fail "version $(pkg-config --modversion tintora)"
[ "$(pkg-config --variable=includedir tintora)" -ef "$prefix/include" ] ||
  fail "includedir $(pkg-config --variable=includedir tintora) is not $prefix/include"
grep -qx 'yajl' <<<"$(pkg-config --print-requires-private tintora)" || fail "Requires.private lacks yajl"
libs=$(pkg-config --libs tintora)
case " $libs " in *" -lTintora "*) ;; *) fail "--libs lacks -lTintora: $libs" ;; esac
case " $libs " in *yajl*) fail "--libs names yajl for a shared link: $libs" ;; esac
case " $(pkg-config --static --libs tintora) " in
  *" -lyajl "*) ;;
  *) fail "--static --libs lacks -lyajl" ;;
esac

flags=$(pkg-config --cflags --libs tintora)
libdir=$(pkg-config --variable=libdir tintora)
compile() { # OUTPUT SOURCE
  # shellcheck disable=SC2086 # flags are word lists
  cc -std=c99 -Wall -Wextra -Werror ${CFLAGS:-} -o "$1" "$2" $flags -Wl,-rpath,"$libdir" \
    ${LDFLAGS:-}
}
compile "$scratch/version_check" "$here/consumer_pc.c"
"$scratch/version_check" </dev/null

compile "$scratch/tintora_list" "$source/examples/consumer/tintora_list.c"
seed_user_database "$source/examples/devices.json"
"$scratch/tintora_list" </dev/null >"$scratch/listing.txt" ||
  { cat "$scratch/listing.txt"; fail "the consumer failed"; }
check_listing "$source/examples/devices.json" "$scratch/listing.txt"

# The build was configured for another prefix: the installed library finds the installed
# catalogues beside itself.
if [ -x "$prefix/bin/tintora_device" ]; then
  check_translated "$prefix/bin/tintora_device"
fi
echo "pkg-config consumers ok"
