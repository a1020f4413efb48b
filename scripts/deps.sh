#!/usr/bin/env bash
# Installs the Debian packages OrvikSDR needs to build, run and test, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl1-mesa-dev
  portaudio19-dev libasound2-dev libhamlib-dev libhamlib-utils libftdi1-dev libfftw3-dev libsamplerate0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  pulseaudio pulseaudio-utils libasound2-plugins fonts-dejavu-core fonts-dejavu-extra fonts-dseg
  xvfb xauth libxcb-cursor0 openbox x11-utils libx11-dev libxtst-dev xdotool
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
echo "(if another package manager is running, this waits for it, five minutes at most)"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# On a new machine another package manager often runs for the first minutes: wait for its
# lock (five minutes at most) instead of failing at once.
LockWait=300
apt_get() {
  local Deadline=$((SECONDS + LockWait)) Log
  Log=$(mktemp)
  while true; do
    # apt-get says itself while it waits for the lock; its messages show as they come.
    local Status=0
    $SUDO apt-get -o DPkg::Lock::Timeout="$LockWait" "$@" 2> >(tee "$Log" >&2) || Status=$?
    wait $! 2>/dev/null || true
    if [ "$Status" -eq 0 ]; then
      rm -f "$Log"
      return 0
    fi
    if grep -q "Could not get lock" "$Log" && [ "$SECONDS" -lt "$Deadline" ]; then
      echo "Another package manager is running; waiting for it to finish..." >&2
      sleep 10
      continue
    fi
    rm -f "$Log"
    return 1
  done
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
