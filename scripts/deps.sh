#!/usr/bin/env bash
# Installs the Debian packages OrvikSDR needs, when any is missing.
#   deps.sh        what building and running need
#   deps.sh test   that, plus what the tests need
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl1-mesa-dev
  portaudio19-dev libasound2-dev libhamlib-dev libftdi1-dev libfftw3-dev libsamplerate0-dev
  pulseaudio pulseaudio-utils libasound2-plugins fonts-dejavu-core fonts-dejavu-extra fonts-dseg
)
case "${1:-run}" in
  run) ;;
  test)
    packages+=(
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      libhamlib-utils locales
      xvfb xauth libxcb-cursor0 openbox x11-utils libx11-dev libxtst-dev xdotool
    ) ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# apt-get runs as root. Debian's sudo resets the environment, so the non-interactive front end
# is handed through env, past it.
if [ "$(id -u)" -eq 0 ]; then
  AsRoot=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  AsRoot=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  echo "OrvikSDR needs these Debian packages, which are not installed:" >&2
  echo "  ${missing[*]}" >&2
  echo "Installing them needs root, and sudo is not installed. As root, run:" >&2
  echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "then run this command again." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
echo "(if another package manager is running, this waits for it, five minutes at most)"
# On a new machine another package manager often runs for the first minutes: wait for its
# lock (five minutes at most) instead of failing at once.
LockWait=300
Log=$(mktemp)
trap 'rm -f "$Log"' EXIT
apt_get() {
  local Deadline=$((SECONDS + LockWait)) Status
  while true; do
    # apt-get's messages show as they come and are kept for the lock check; the pipeline
    # ends only when tee has written the whole log.
    Status=0
    { "${AsRoot[@]}" apt-get -o DPkg::Lock::Timeout="$LockWait" "$@" 2>&1 1>&3 3>&- \
        | tee "$Log" >&2 3>&-; } 3>&1 || Status=$?
    [ "$Status" -eq 0 ] && return 0
    if grep -q "Could not get lock" "$Log" && [ "$SECONDS" -lt "$Deadline" ]; then
      echo "Another package manager is running; waiting for it to finish..." >&2
      sleep 10
      continue
    fi
    echo "Installing the packages failed (apt-get $1, status $Status)." >&2
    if [ "$(id -u)" -ne 0 ]; then
      # Most often sudo refused: the user may not install. Someone who may can run this.
      echo "If you may not use sudo here, ask an administrator to run, as root:" >&2
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
      echo "then run this command again." >&2
    fi
    return 1
  done
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
