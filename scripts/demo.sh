#!/usr/bin/env bash
# demo.sh - the main job: builds Zirrow.tvc and shows it at work in the reference host under
# Wine. Installs what is missing first (scripts/bootstrap.sh).
#
# Environment: ZIRROW_BUILD_DIR  where the build folders go (default: <repo>/build).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${ZIRROW_BUILD_DIR:-$repo/build}
dir=$build_root/win32
cd "$repo"

bash "$repo/scripts/bootstrap.sh"

echo "demo: building the win32 configuration in $dir"
cmake --preset win32 -B "$dir"
cmake --build "$dir" --parallel "$(nproc 2>/dev/null || echo 2)"

echo "demo: the build is ready. The demo run (the reference host loading Zirrow.tvc under Wine)"
echo "demo: arrives together with the plug-in DLL and the host."
