#!/usr/bin/env bash
# bootstrap.sh - installs, from Debian's archive, everything both builds and all tests need.
#
# Idempotent: a package is installed only when dpkg does not already list it as installed, and
# "apt-get update" runs only when something is missing. Uses sudo when not run as root.
# Stops with a message naming the package when a package cannot be installed.
# --help: the comment above, and nothing is built or run.
if [[ ${1-} == -h || ${1-} == --help ]]; then
  echo "usage: scripts/bootstrap.sh"
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "${BASH_SOURCE[0]}"
  exit 0
fi
if [[ $# -gt 0 ]]; then
  echo "bootstrap: unknown argument $1 (see --help)" >&2
  exit 2
fi
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev     # native build, sanitizers
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686   # win32 cross build
  libboost1.81-dev                                   # Boost.Regex, header-only
  googletest libgtest-dev libbenchmark-dev           # tests and benchmarks
  libpcre2-dev libre2-dev pkg-config                 # the benchmark's peers (never in the plug-in)
  wine wine32:i386 fonts-wine                        # running the win32 build
  xvfb imagemagick                                   # UI tests and screenshots
  clang-format                                       # the layout check (scripts/format.sh)
  fonts-wqy-microhei fonts-liberation xdotool xclip  # screenshots: CJK text, clicks, clipboard
)

say() { echo "bootstrap: $*"; }
die() { echo "bootstrap: error: $*" >&2; exit 1; }

installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  [[ $status == *"install ok installed"* ]]
}

if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  SUDO=()
fi

as_root() {
  if [[ $(id -u) -ne 0 && ${#SUDO[@]} -eq 0 ]]; then
    die "need root to run '$*' (run as root or install sudo)"
  fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive "$@"
}

command -v dpkg-query >/dev/null 2>&1 || die "dpkg-query not found: this script needs Debian (12)"

missing=()
for pkg in "${PACKAGES[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  say "all ${#PACKAGES[@]} packages are installed"
  exit 0
fi

say "missing packages: ${missing[*]}"

needs_i386=0
for pkg in "${missing[@]}"; do
  [[ $pkg == *:i386 ]] && needs_i386=1
done
if [[ $needs_i386 -eq 1 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  say "enabling the i386 architecture (dpkg --add-architecture i386) for 32-bit Wine"
  as_root dpkg --add-architecture i386 || die "dpkg --add-architecture i386 failed"
fi

say "running apt-get update"
as_root apt-get update -q </dev/null || die "apt-get update failed"

say "installing: ${missing[*]}"
if ! as_root apt-get install -y -q "${missing[@]}" </dev/null; then
  # Try one at a time, so that the message can name the package that does not install.
  for pkg in "${missing[@]}"; do
    installed "$pkg" && continue
    as_root apt-get install -y -q "$pkg" </dev/null || die "could not install package '$pkg'"
  done
fi

for pkg in "${missing[@]}"; do
  installed "$pkg" || die "package '$pkg' is still not installed"
done
say "installed ${#missing[@]} package(s); all ${#PACKAGES[@]} packages are present"
