#!/usr/bin/env bash
# Usage: consumer_find_package.sh BUILD_DIR SOURCE_DIR
# Installs the build into a scratch prefix, builds examples/consumer against it with
# find_package(Tintora 0.1 REQUIRED), runs it on examples/devices.json as the user's
# database, and checks the package's version rules and that yajl stays private.
. "$(dirname "$0")/lib.sh"
build=$1 source=$2
scratch_dir
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

package_dir=$(dirname "$(find "$prefix" -name TintoraConfig.cmake | head -n1)")
[ -f "$package_dir/TintoraConfigVersion.cmake" ] || fail "no TintoraConfigVersion.cmake"
case $package_dir in
  "$prefix"/lib*/cmake/Tintora) ;;
  *) fail "CMake package not under <libdir>/cmake/Tintora: $package_dir" ;;
esac
if grep -qi yajl "$package_dir"/TintoraTargets*.cmake; then
  fail "the exported targets name yajl, a private dependency of the shared library"
fi

# The consumer must not need yajl: nothing tells its configure step where yajl is.
cmake -S "$source/examples/consumer" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Debug >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; fail "configuring the consumer with find_package failed"; }
cmake --build "$scratch/consumer" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log"; fail "building the consumer failed"; }

seed_user_database "$source/examples/devices.json"
LD_LIBRARY_PATH=$(dirname "$(find "$prefix" -name 'libTintora.so.0' | head -n1)") \
  "$scratch/consumer/tintora_list" </dev/null >"$scratch/listing.txt" ||
  { cat "$scratch/listing.txt"; fail "the consumer failed"; }
check_listing "$source/examples/devices.json" "$scratch/listing.txt"

# SameMajorVersion: 0, 0.1, 0.2 and 0.3 are satisfied, 1.0 and 0.4 are not.
mkdir -p "$scratch/versions"
cat >"$scratch/versions/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.16)
project(tintora_versions NONE)
foreach(wanted 0 0.1 0.1.0 0.2 0.2.0 0.3 0.3.0)
  find_package(Tintora ${wanted} QUIET)
  if(NOT Tintora_FOUND)
    message(FATAL_ERROR "find_package(Tintora ${wanted}) failed")
  endif()
  unset(Tintora_FOUND)
endforeach()
foreach(wanted 1.0 0.4)
  find_package(Tintora ${wanted} QUIET)
  if(Tintora_FOUND)
    message(FATAL_ERROR "find_package(Tintora ${wanted}) accepted version ${Tintora_VERSION}")
  endif()
endforeach()
CM
cmake -S "$scratch/versions" -B "$scratch/versions/build" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$scratch/versions.log" 2>&1 || { cat "$scratch/versions.log"; fail "version checks"; }
echo "find_package consumer ok"
