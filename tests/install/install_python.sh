#!/usr/bin/env bash
# Usage: install_python.sh BUILD_DIR SOURCE_DIR PYTHON PACKAGE_DIR
# Installs the build into a scratch prefix and imports the installed package tintora from
# PREFIX/PACKAGE_DIR with PYTHON: the package files are there, the compiled module loads the
# installed library through its run path, and the README's one-line example lists the example
# devices. TINTORA_PYTHON_PRELOAD, when set, is preloaded into the interpreter (the sanitizer
# runtime of a sanitized build; its leak checker is off, as it takes the interpreter's own
# blocks at exit for leaks).
. "$(dirname "$0")/lib.sh"
build=$1 source=$2 python=$3 package_dir=$4
scratch_dir
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
package=$prefix/$package_dir/tintora
for file in __init__.py __init__.pyi py.typed; do
  need_file "$package/$file" "the installed package file $file"
done
module=$(find "$package" -name '_tintora*.so' | head -n1)
need_file "$module" "the installed compiled module"
grep -q "libTintora.so.0 => $prefix/" <<<"$(ldd "$module")" ||
  fail "the installed module does not load the installed library: $(ldd "$module")"

run_python() {
  (cd "$source" && PYTHONPATH=$prefix/$package_dir PYTHONDONTWRITEBYTECODE=1 \
    LD_PRELOAD=${TINTORA_PYTHON_PRELOAD:-} ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0 \
    "$python" "$@")
}
run_python -c "import tintora; print(tintora.DeviceFile('examples/devices.json').devices)" \
  >"$scratch/out.txt" || fail "the README's example failed"
grep -q "^\[Device(position=0, device_class='monitor'" "$scratch/out.txt" ||
  fail "unexpected output: $(cat "$scratch/out.txt")"
where=$(run_python -c "import tintora; print(tintora.__file__)")
[ "$where" = "$package/__init__.py" ] || fail "imported $where, not the installed package"
echo "Python package installed ok"
