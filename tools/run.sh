#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool on the built-in simulated sensor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
bash tools/build.sh build -DKT7604_TESTS=OFF -DKT7604_BENCH=OFF
if [[ ! -x build/bin/kt7604 ]]; then
  echo "built the protocol core; the window (build/bin/kt7604) is not part of this build yet"
  exit 0
fi
