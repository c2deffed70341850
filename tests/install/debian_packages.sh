#!/usr/bin/env bash
# Usage: debian_packages.sh BUILD_DIR SOURCE_DIR [PYTHON PACKAGE_DIR]
# Builds the Debian packages with `cpack -G DEB`, checks their names, control fields and
# contents, has lintian check them (any error fails), installs them with dpkg into a scratch root (its own dpkg database, so the
# machine's package state is not touched), then runs the packaged tool and a consumer built
# against the packaged development files. CFLAGS and LDFLAGS from the environment are added
# to the consumer's build (sanitizer builds need them). With PYTHON and PACKAGE_DIR (the
# Python package's directory below the prefix) the package python3-tintora is checked too, and
# its module imported with PYTHON (TINTORA_PYTHON_PRELOAD preloaded into it, when set, with
# the leak checker off).
. "$(dirname "$0")/lib.sh"
build=$1 source=$2 python=${3:-} python_dir=${4:-}
scratch_dir
for program in cpack dpkg dpkg-deb dpkg-shlibdeps lintian; do
  command -v $program >/dev/null || fail "$program is missing (Debian packages dpkg, dpkg-dev, lintian)"
done
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# The packages install below /usr whatever prefix the build was configured with.
prefix=/usr
libdir=$(cache_value CMAKE_INSTALL_LIBDIR)
case $libdir in /*) fail "CMAKE_INSTALL_LIBDIR is absolute: $libdir" ;; *) libdir=$prefix/$libdir ;; esac
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPackConfig.cmake in $build"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
arch=$(dpkg --print-architecture)
runtime=$scratch/cpack/libtintora0_${version}-1_$arch.deb
dev=$scratch/cpack/libtintora-dev_${version}-1_$arch.deb
tool=$scratch/cpack/tintora-device_${version}-1_$arch.deb
cli=$scratch/cpack/tintora_${version}-1_$arch.deb
debs=("$runtime" "$dev" "$tool" "$cli")
if [ -n "$python" ]; then
  python_deb=$scratch/cpack/python3-tintora_${version}-1_$arch.deb
  debs+=("$python_deb")
fi
for deb in "${debs[@]}"; do
  need_file "$deb" "package $(basename "$deb") (made: $(cd "$scratch/cpack" && echo *.deb))"
done

failures=0
problem() {
  echo "$*" >&2
  failures=$((failures + 1))
}
# has DEB PATH...: each PATH (absolute, as installed) is in the package.
has() {
  local deb=$1 path
  shift
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' >"$scratch/contents"
  for path; do
    grep -qxF "$path" "$scratch/contents" || problem "$(basename "$deb") lacks $path"
  done
}
lacks() {
  local deb=$1 path
  shift
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' >"$scratch/contents"
  for path; do
    if grep -qxF "$path" "$scratch/contents"; then problem "$(basename "$deb") holds $path"; fi
  done
}
field_has() { # DEB FIELD TEXT
  local value
  value=$(dpkg-deb -f "$1" "$2")
  case $value in *"$3"*) ;; *) problem "$(basename "$1") $2 '$value' lacks '$3'" ;; esac
}

has "$runtime" "$libdir/libTintora.so.$version" "$libdir/libTintora.so.0"
lacks "$runtime" "$libdir/libTintora.so" "$prefix/include/tintora.h"
field_has "$runtime" Package libtintora0
field_has "$runtime" Section libs
field_has "$runtime" Depends libyajl2
field_has "$runtime" Depends libmd0
grep -q '^libTintora 0 libtintora0 ' <<<"$(dpkg-deb -I "$runtime" shlibs 2>/dev/null)" ||
  problem "libtintora0 has no shlibs entry for libTintora.so.0"

has "$dev" "$prefix/include/tintora.h" "$libdir/libTintora.so" "$libdir/pkgconfig/tintora.pc" \
  "$libdir/cmake/Tintora/TintoraConfig.cmake" "$libdir/cmake/Tintora/TintoraConfigVersion.cmake" \
  "$libdir/cmake/Tintora/TintoraTargets.cmake"
lacks "$dev" "$libdir/libTintora.so.$version"
field_has "$dev" Depends "libtintora0 (= ${version}-1)"
field_has "$dev" Depends libyajl-dev
field_has "$dev" Depends libmd-dev

has "$tool" "$prefix/bin/tintora_device" \
  "$prefix/share/bash-completion/completions/tintora_device"
if [ -f "$source/man/CMakeLists.txt" ]; then
  has "$tool" "$prefix/share/man/man1/tintora_device.1.gz"
  lacks "$tool" "$prefix/share/man/man1/tintora_device.1"
fi
# The catalogues serve the library and both tools: they come with the library.
if compgen -G "$source/po/*.po" >/dev/null; then
  for po in "$source"/po/*.po; do
    has "$runtime" "$prefix/share/locale/$(basename "$po" .po)/LC_MESSAGES/Tintora.mo"
  done
fi
lacks "$tool" "$libdir/libTintora.so.$version" "$prefix/bin/tintora"
field_has "$tool" Depends libtintora0

has "$cli" "$prefix/bin/tintora" "$prefix/share/bash-completion/completions/tintora" \
  "$prefix/share/man/man1/tintora.1.gz" /etc/xdg/autostart/tintora-apply.desktop
lacks "$cli" "$prefix/share/man/man1/tintora.1"
lacks "$cli" "$libdir/libTintora.so.$version" "$prefix/bin/tintora_device"
field_has "$cli" Package tintora
field_has "$cli" Depends libtintora0
field_has "$cli" Depends liblcms2
if [ -n "$python" ]; then
  package=$prefix/$python_dir/tintora
  has "$python_deb" "$package/__init__.py" "$package/__init__.pyi" "$package/py.typed"
  dpkg-deb -c "$python_deb" >"$scratch/python-contents"
  grep -q "${package#/}/_tintora.*\.so$" "$scratch/python-contents" ||
    problem "python3-tintora lacks the compiled module"
  lacks "$python_deb" "$libdir/libTintora.so.$version"
  field_has "$python_deb" Section python
  field_has "$python_deb" Depends "libtintora0 (= ${version}-1)"
  field_has "$python_deb" Depends "python3 (>= "
fi
# What Debian asks of every package: a synopsis of its own, a copyright file in the
# machine-readable format and a compressed changelog of this version.
synopses=()
for deb in "${debs[@]}"; do
  package=$(dpkg-deb -f "$deb" Package)
  doc=$prefix/share/doc/$package
  has "$deb" "$doc/copyright" "$doc/changelog.Debian.gz"
  mkdir -p "$scratch/unpacked/$package"
  dpkg-deb -x "$deb" "$scratch/unpacked/$package"
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$scratch/unpacked/$package$doc/copyright" ||
    problem "$package's copyright file is not machine-readable"
  changelog=$(gzip -dc "$scratch/unpacked/$package$doc/changelog.Debian.gz")
  [[ $changelog == "tintora (${version}-1) "* ]] ||
    problem "$package's changelog does not begin with ${version}-1: ${changelog%%$'\n'*}"
  description=$(dpkg-deb -f "$deb" Description)
  synopses+=("${description%%$'\n'*}")
done
duplicates=$(printf '%s\n' "${synopses[@]}" | sort | uniq -d)
[ -z "$duplicates" ] || problem "packages share the synopsis: $duplicates"
[ $failures -eq 0 ] || fail "$failures problems with the packages' contents"

# lintian: no error (E:) on any package; its warnings are shown.
lintian --tag-display-limit 0 "${debs[@]}" >"$scratch/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$scratch/lintian.log" || true
if grep -q '^E: ' "$scratch/lintian.log"; then fail "lintian reports errors"; fi

# Install into a scratch root with its own, empty dpkg database. Dependencies are those of
# the machine, which the scratch root does not know: --force-depends.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root --force-script-chrootless \
  -i "${debs[@]}" >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log"; fail "dpkg could not install the packages"; }
installed=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Package} ${Status}\n' |
  grep -c ' install ok installed$')
[ "$installed" -eq ${#debs[@]} ] || fail "$installed of ${#debs[@]} packages installed"

# The packaged tool finds the packaged library through its RUNPATH.
packaged_tool=$root$prefix/bin/tintora_device
grep -q "libTintora.so.0 => $root" <<<"$(ldd "$packaged_tool")" ||
  fail "the packaged tool does not load the packaged library: $(ldd "$packaged_tool")"
devices=$source/examples/devices.json
need_file "$devices" "the example database"
"$packaged_tool" -l --db-file "$devices" </dev/null >"$scratch/tool.txt" 2>"$scratch/tool.err" ||
  { cat "$scratch/tool.err"; fail "the packaged tool failed"; }
grep -q '^0 : ' "$scratch/tool.txt" || fail "the packaged tool listed no device 0: $(cat "$scratch/tool.txt")"
# The packaged library finds the packaged catalogues below /usr.
check_translated "$packaged_tool"
"$root$prefix/bin/tintora" --db-file "$devices" list </dev/null >"$scratch/cli.txt" 2>"$scratch/cli.err" ||
  { cat "$scratch/cli.err"; fail "the packaged tintora failed"; }
grep -q '^0  monitor  ' "$scratch/cli.txt" || fail "the packaged tintora listed no monitor 0: $(cat "$scratch/cli.txt")"

# The packaged Python package imports and loads the packaged library.
if [ -n "$python" ]; then
  (cd "$source" && PYTHONPATH=$root$prefix/$python_dir PYTHONDONTWRITEBYTECODE=1 \
    LD_PRELOAD=${TINTORA_PYTHON_PRELOAD:-} ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0 \
    "$python" -c \
    "import tintora; print(tintora.DeviceFile('examples/devices.json').devices)") \
    >"$scratch/python.txt" 2>&1 || { cat "$scratch/python.txt"; fail "the packaged module failed"; }
  grep -q "^\[Device(position=0, device_class='monitor'" "$scratch/python.txt" ||
    fail "the packaged module listed: $(cat "$scratch/python.txt")"
  grep -q "libTintora.so.0 => $root" <<<"$(ldd "$(find "$root$prefix/$python_dir" -name '_tintora*.so')")" ||
    fail "the packaged module does not load the packaged library"
fi

# A consumer built against the packaged development files through pkg-config.
export PKG_CONFIG_PATH=$root$libdir/pkgconfig
[ "$(pkg-config --variable=includedir tintora)" -ef "$root$prefix/include" ] ||
  fail "the packaged tintora.pc points outside the root: $(pkg-config --cflags tintora)"
# shellcheck disable=SC2046 # pkg-config gives word lists
cc -std=c99 -Wall -Wextra -Werror ${CFLAGS:-} -o "$scratch/tintora_list" \
  "$source/examples/consumer/tintora_list.c" $(pkg-config --cflags --libs tintora) \
  -Wl,-rpath,"$root$libdir" ${LDFLAGS:-}
seed_user_database "$devices"
"$scratch/tintora_list" </dev/null >"$scratch/listing.txt" ||
  { cat "$scratch/listing.txt"; fail "the consumer failed"; }
check_listing "$devices" "$scratch/listing.txt"

# Removing the packages takes everything they brought, directories included.
packages=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Package}\n')
# shellcheck disable=SC2086 # one word a package
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root --force-script-chrootless \
  --purge $packages >"$scratch/dpkg-remove.log" 2>&1 ||
  { cat "$scratch/dpkg-remove.log"; fail "dpkg could not remove the packages"; }
left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print)
[ -z "$left" ] || fail "removing the packages left behind: $left"
echo "Debian packages ok"
