#!/bin/sh
# configure_test.sh SOURCE CXX GENERATOR
#
# The configure step on a machine that lacks a library the default build
# needs: it stops with a message that names the library, install-deps.sh
# and the option that turns the feature off; with that option it goes
# through. GoogleTest, Google Benchmark and libxlsxwriter (through
# pkg-config) are made unfindable one at a time.
set -eu
source_dir=$1
cxx=$2
generator=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/configure_test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "configure test: $*" >&2
  exit 1
}

# configure NAME EXPECT OPTIONS...: EXPECT "fails" or "passes".
configure() {
  name=$1
  expect=$2
  shift 2
  rm -rf "$scratch/build"
  if cmake -S "$source_dir" -B "$scratch/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
    "$@" >"$scratch/$name.log" 2>&1; then
    [ "$expect" = passes ] || fail "$name: configured, though a library is missing"
  else
    [ "$expect" = fails ] || { cat "$scratch/$name.log" >&2; fail "$name: configure failed"; }
  fi
}

configure gtest fails -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
grep -q "GoogleTest not found" "$scratch/gtest.log" || fail "no word of GoogleTest"
grep -q "install-deps.sh" "$scratch/gtest.log" || fail "GoogleTest: no word of install-deps.sh"
grep -q "BUILD_TESTING=OFF" "$scratch/gtest.log" || fail "GoogleTest: no way to turn it off"

configure benchmark fails -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
grep -q "SUITE_BENCHMARKS=OFF" "$scratch/benchmark.log" || fail "Google Benchmark: no way to turn it off"

configure xlsx fails -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DBUILD_TESTING=OFF
grep -q "libxlsxwriter not found" "$scratch/xlsx.log" || fail "no word of libxlsxwriter"
grep -q "TOLVA_XLSX=OFF" "$scratch/xlsx.log" || fail "libxlsxwriter: no way to turn it off"

configure xlsx_off passes -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DBUILD_TESTING=OFF \
  -DTOLVA_XLSX=OFF
grep -q "TOLVA_XLSX is off" "$scratch/xlsx_off.log" || fail "no word that the .xlsx writer is off"

# install-deps.sh lists what is missing without installing anything.
bash "$source_dir/install-deps.sh" --check >"$scratch/check.log" 2>&1 ||
  fail "install-deps.sh --check failed: $(cat "$scratch/check.log")"
echo "configure stops with the library and the option named"
