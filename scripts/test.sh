#!/usr/bin/env bash
# Installs what is missing (the test tools too), builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen

# Every test process makes a home of its own under build/test-homes. The tests are started
# with an empty outer home besides, which must stay empty: a test that writes there would
# have written into the user's home.
RealHome="${HOME:-}"
Guard="$PWD/build/test-guard-home"
rm -rf "$Guard" build/test-homes
mkdir -p "$Guard"
ownFiles() {
  # The program's own folders in the real home, with sizes, times and contents.
  local D
  for D in .config/OrvikSDR .local/share/OrvikSDR .cache/OrvikSDR; do
    [ -n "$RealHome" ] && [ -d "$RealHome/$D" ] || continue
    find "$RealHome/$D" -type f -printf '%p %s %T@\n' -exec md5sum {} \; 2>/dev/null
  done | sort
}
Before=$(ownFiles)
# Shared memory outlives the processes that make it: the tests must leave none behind.
Shm=${ORVIKSDR_SHM_DIR:-/dev/shm}
shmEntries() { find "$Shm" -mindepth 1 -maxdepth 1 -uid "$EUID" -printf '%f\n' 2>/dev/null | sort; }
ShmBefore=$(shmEntries)

Status=0
env -u ORVIKSDR_CONFIG_DIR HOME="$Guard" XDG_CONFIG_HOME="$Guard/.config" \
    XDG_DATA_HOME="$Guard/.local/share" XDG_CACHE_HOME="$Guard/.cache" XDG_STATE_HOME="$Guard/.local/state" \
    ctest --test-dir build --no-tests=error --output-on-failure --parallel "$(nproc)" --timeout 300 || Status=$?

# sed reads the whole list, so a long one cannot end find with SIGPIPE.
Leaked=$(find "$Guard" -mindepth 1 2>/dev/null | sed -n '1,20p')
if [ -n "$Leaked" ]; then
  echo "Tests wrote outside their own homes ($(find "$Guard" -mindepth 1 2>/dev/null | wc -l) entries; the first ones):" >&2
  echo "$Leaked" >&2
  Status=1
fi
# The JACK library's database folder, made when PortAudio probes for a JACK server: each test
# process removes the one it made, but one that started while another's was there leaves its
# own; a folder that was not there before the run is the run's.
JackDb="jack_db-$EUID"
if ! grep -qx "$JackDb" <<<"$ShmBefore"; then rm -rf "${Shm:?}/$JackDb"; fi
ShmLeaked=$(comm -13 <(echo "$ShmBefore") <(shmEntries) | sed -n '1,20p')
if [ -n "$ShmLeaked" ]; then
  echo "Tests left shared memory behind in $Shm:" >&2
  echo "$ShmLeaked" >&2
  Status=1
fi
if [ "$(ownFiles)" != "$Before" ]; then
  echo "Tests changed OrvikSDR's files in $RealHome" >&2
  Status=1
fi
exit "$Status"
