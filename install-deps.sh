#!/usr/bin/env bash
# Installs what a fresh Debian or Ubuntu machine lacks to build this suite,
# run its tests and its benchmarks: the Debian packages below (only those
# not installed yet, through apt-get, with sudo when not run as root) and
# the npm package the tests read worksheets back with, pinned. Run it again
# at any time: it installs only what is missing. --check lists what is
# missing and installs nothing. .ci/run runs it first.
set -euo pipefail

# The build: compiler, CMake, GoogleTest and Google Benchmark, the
# formatter, tmux for the editor's tests.
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev clang-format tmux
  # the manual-page check (groff) and the example files' generators (python3)
  groff-base python3
  # peers that read back what the add-ins write, and write what they read
  gnumeric libwps-tools shapelib python3-dbfread libreoffice-calc-nogui libreoffice-base-drivers
  # tolva's .xlsx writer (found through pkg-config) and its read-back peer
  pkg-config libxlsxwriter-dev python3-openpyxl
  # node for SheetJS, a third reader of the worksheets (npm below)
  nodejs
  # GNU parallel: batch conversions spread over workers, as the docs show
  parallel)
# npm packages, each at the version the tests were written against.
npm_packages=(xlsx@0.18.5)

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  -h | --help)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "install-deps.sh: unknown option $1 (--check lists what is missing)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's npm, unless an npm came with node (as NodeSource's does).
command -v npm >/dev/null 2>&1 || missing+=(npm)

# An npm package counts as installed when the global folder holds it at
# its version.
npm_missing=()
if command -v npm >/dev/null 2>&1; then
  npm_root=$(npm root -g)
  for spec in "${npm_packages[@]}"; do
    name=${spec%@*}
    version=${spec##*@}
    have=$(sed -n 's/^[[:space:]]*"version":[[:space:]]*"\([^"]*\)".*/\1/p' "$npm_root/$name/package.json" 2>/dev/null | head -1 || true)
    [ "$have" = "$version" ] || npm_missing+=("$spec")
  done
else
  npm_missing=("${npm_packages[@]}")
fi

if [ "$check" -eq 1 ]; then
  [ ${#missing[@]} -gt 0 ] && echo "missing Debian packages: ${missing[*]}"
  [ ${#npm_missing[@]} -gt 0 ] && echo "missing npm packages: ${npm_missing[*]}"
  [ ${#missing[@]} -eq 0 ] && [ ${#npm_missing[@]} -eq 0 ] && echo "nothing is missing"
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#npm_missing[@]} -gt 0 ]; then
  echo "installing from npm: ${npm_missing[*]}"
  "${sudo_cmd[@]}" npm install -g --no-audit --no-fund "${npm_missing[@]}"
fi
