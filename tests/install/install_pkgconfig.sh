#!/usr/bin/env bash
# Usage: install_pkgconfig.sh BUILD_DIR CONSUMER.c
# Installs the build into a scratch prefix, compiles CONSUMER.c with the flags pkg-config
# gives for tintora, and runs it.
set -euo pipefail
build=$1 source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
pcdir=$(dirname "$(find "$prefix" -name tintora.pc | head -n1)")
export PKG_CONFIG_PATH=$pcdir
# The .pc file names the configured prefix; point pkg-config at the scratch one.
flags=$(pkg-config --define-variable=prefix="$prefix" --cflags --libs tintora)
libdir=$(pkg-config --define-variable=prefix="$prefix" --variable=libdir tintora)
cc -std=c99 -Wall -Wextra -Werror -o "$prefix/consumer" "$source" $flags -Wl,-rpath,"$libdir"
"$prefix/consumer"
