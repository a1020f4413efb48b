#!/usr/bin/env bash
# The README's commands on a machine we do not have: every package missing, root or a user with
# or without sudo, a package manager holding the lock, a test run that leaks files. dpkg-query,
# apt-get, sudo, id, sleep, cmake and ctest are stubs on PATH; the scripts are the real ones,
# copied into a scratch checkout.
#   ScriptsTest.sh <scripts folder> <case>
set -uo pipefail
Scripts=$(cd "$1" && pwd)
Case=$2

Work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-scripts.XXXXXX")
trap 'rm -rf "$Work"' EXIT
Stubs=$Work/stubs Tools=$Work/tools State=$Work/state Repo=$Work/repo
mkdir -p "$Stubs" "$Tools" "$State" "$Repo/scripts" "$Work/home" "$Work/shm"
cp "$Scripts"/*.sh "$Repo/scripts/"
: >"$State/installed"
: >"$State/apt.log"
echo 0 >"$State/uid"
echo 0 >"$State/lock-fails"
echo pass >"$State/ctest"

# Only these real tools are on PATH, so a missing sudo is really missing.
for T in bash env grep mktemp tee rm cat sed find wc sort md5sum dirname mkdir touch head nproc \
    seq chmod tr comm; do
  ln -s "$(command -v "$T")" "$Tools/$T"
done
stub() { printf '#!/bin/bash\nState=%q\n%s\n' "$State" "$2" >"$Stubs/$1"; chmod +x "$Stubs/$1"; }
stub id 'if [ "${1:-}" = -u ]; then cat "$State/uid"; else echo "uid=$(cat "$State/uid")"; fi'
stub sleep 'echo "sleep $*" >>"$State/apt.log"'
stub dpkg-query 'P=${!#}; grep -qx "$P" "$State/installed" && printf "install ok installed"; exit 0'
stub sudo 'echo "sudo $*" >>"$State/apt.log"
# A user not in sudoers: refused before anything runs.
[ -e "$State/sudo-refuses" ] && { echo "user is not in the sudoers file." >&2; exit 1; }
# As Debian'"'"'s sudoers does: a fresh environment; the command runs as root.
Was=$(cat "$State/uid"); echo 0 >"$State/uid"
env -i PATH="$PATH" "$@"; Status=$?
echo "$Was" >"$State/uid"; exit $Status'
stub apt-get 'echo "apt-get uid=$(id -u) frontend=${DEBIAN_FRONTEND:-} $*" >>"$State/apt.log"
Fails=$(cat "$State/lock-fails")
if [ "$Fails" -gt 0 ]; then
  echo $((Fails - 1)) >"$State/lock-fails"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt)" >&2
  exit 100
fi
[ -e "$State/apt-broken" ] && { echo "E: Unable to locate package" >&2; exit 100; }
Install=0
for A in "$@"; do
  case "$A" in install) Install=1 ;; -*) ;; *) [ $Install = 1 ] && echo "$A" >>"$State/installed" ;; esac
done
exit 0'
stub cmake 'echo "cmake $*" >>"$State/apt.log"
if [ "${1:-}" = -S ]; then
  mkdir -p build/bin
  printf "#!/bin/bash\necho \"OrvikSDR \$*\" >>%q\n" "$State/apt.log" >build/bin/OrvikSDR
  chmod +x build/bin/OrvikSDR
fi'
stub ctest 'echo "ctest $*" >>"$State/apt.log"
read -r Mode Count <"$State/ctest"
case "$Mode" in
  pass) exit 0 ;;
  fail) exit 8 ;;
  # One mkdir for them all: thousands of processes take minutes on a busy machine.
  leak) Dirs=(); for I in $(seq "$Count"); do Dirs+=("$HOME/leak-$I"); done; mkdir -p "${Dirs[@]}"; exit 0 ;;
  # What PortAudio probing JACK leaves, and a segment a test forgot.
  jack) mkdir -p "$ORVIKSDR_SHM_DIR/jack_db-$EUID"; exit 0 ;;
  shm) mkdir -p "$ORVIKSDR_SHM_DIR/jack_db-$EUID"; : >"$ORVIKSDR_SHM_DIR/orvik-leftover"; exit 0 ;;
esac'

Failures=0
fail() { echo "FAILED: $*" >&2; Failures=$((Failures + 1)); }
# Runs a script of the scratch checkout with the stubs; its output is in $Work/out.
run() {
  (cd "$Repo" && env -i PATH="$Stubs:$Tools" HOME="$Work/home" ORVIKSDR_SHM_DIR="$Work/shm" bash "$@") >"$Work/out" 2>&1
}
installedSet() { sort -u "$State/installed"; }
# The package names a deps.sh set lists, read from the script itself.
listedFor() {
  : >"$State/installed"
  (cd "$Repo" && env -i PATH="$Stubs:$Tools" HOME="$Work/home" bash scripts/deps.sh "$1") >/dev/null 2>&1
  installedSet
}
expectStatus() {
  [ "$1" -eq "$2" ] || { fail "$3: exit status $1, expected $2"; sed 's/^/  | /' "$Work/out" >&2; }
}
expectLog() { grep -q -- "$1" "$State/apt.log" || fail "$2: no '$1' in the tool log"; }
expectNoLog() { ! grep -q -- "$1" "$State/apt.log" || fail "$2: '$1' in the tool log"; }
expectOut() { grep -q -- "$1" "$Work/out" || fail "$2: the output does not say '$1'"; }

case "$Case" in
  DepsInstallsWhatIsMissingNonInteractively)
    # root, a user through an environment-resetting sudo: exactly the missing packages, once.
    for Who in root user; do
      : >"$State/installed"; : >"$State/apt.log"
      [ $Who = root ] && echo 0 >"$State/uid" || echo 1000 >"$State/uid"
      echo cmake >>"$State/installed"
      run scripts/deps.sh; expectStatus $? 0 "$Who"
      expectLog "frontend=noninteractive .*update" "$Who"
      expectLog "frontend=noninteractive .*install -y" "$Who"
      [ "$(grep -c '^apt-get .*install -y' "$State/apt.log")" -eq 1 ] || fail "$Who: install ran more than once"
      grep '^apt-get .*install -y' "$State/apt.log" | grep -qw cmake && fail "$Who: cmake was installed though present"
      grep -q '^apt-get uid=0 ' "$State/apt.log" && ! grep -q '^apt-get uid=[1-9]' "$State/apt.log" \
        || fail "$Who: apt-get did not run as root"
      if [ $Who = user ]; then expectLog "^sudo env DEBIAN_FRONTEND=noninteractive apt-get" $Who
      else expectNoLog "^sudo" $Who; fi
      # A second run finds everything and installs nothing.
      : >"$State/apt.log"
      run scripts/deps.sh; expectStatus $? 0 "$Who, second run"
      expectNoLog apt-get "$Who, second run"
    done
    ;;
  DepsRunSetIsPartOfTheTestSet)
    Run=$(listedFor run); Test=$(listedFor test)
    [ -n "$Run" ] || fail "the run set is empty"
    [ -z "$(comm -23 <(echo "$Run") <(echo "$Test"))" ] || fail "the test set lacks run packages"
    for P in googletest libgtest-dev libbenchmark-dev xvfb openbox xdotool libhamlib-utils locales; do
      echo "$Run" | grep -qx "$P" && fail "the run set installs the test tool $P"
      echo "$Test" | grep -qx "$P" || fail "the test set lacks $P"
    done
    for P in qt6-base-dev cmake libhamlib-dev libftdi1-dev libfftw3-dev; do
      echo "$Run" | grep -qx "$P" || fail "the run set lacks $P"
    done
    run scripts/deps.sh both; expectStatus $? 2 "an unknown set"
    ;;
  DepsWaitsForAHeldLock)
    echo 2 >"$State/lock-fails"
    run scripts/deps.sh; expectStatus $? 0 "held lock"
    [ "$(grep -c 'apt-get .*update' "$State/apt.log")" -eq 3 ] || fail "update was not tried three times"
    expectLog "^sleep" "held lock"
    expectOut "waiting for it" "held lock"
    expectLog "install -y" "held lock"
    ;;
  DepsFailuresAreTold)
    # A user without sudo is told what to run as root; nothing is tried.
    echo 1000 >"$State/uid"; mv "$Stubs/sudo" "$Work/sudo"
    run scripts/deps.sh; expectStatus $? 1 "no sudo"
    expectOut "sudo is not installed" "no sudo"
    expectOut "apt-get install --no-install-recommends .*qt6-base-dev" "no sudo"
    expectNoLog apt-get "no sudo"
    # apt-get failing for another reason fails without waiting.
    echo 0 >"$State/uid"; touch "$State/apt-broken"; : >"$State/apt.log"
    run scripts/deps.sh; expectStatus $? 1 "apt-get fails"
    expectNoLog "^sleep" "apt-get fails"
    expectOut "Installing the packages failed" "apt-get fails"
    # A user whom sudo refuses is given the line to hand to an administrator.
    mv "$Work/sudo" "$Stubs/sudo"
    echo 1000 >"$State/uid"; rm "$State/apt-broken"; touch "$State/sudo-refuses"; : >"$State/apt.log"
    run scripts/deps.sh; expectStatus $? 1 "sudo refuses"
    expectOut "Installing the packages failed" "sudo refuses"
    expectOut "ask an administrator to run, as root:" "sudo refuses"
    expectOut "^  apt-get update && apt-get install --no-install-recommends .*qt6-base-dev" "sudo refuses"
    expectNoLog "^apt-get" "sudo refuses"
    expectNoLog "^sleep" "sudo refuses"
    ;;
  TestCommandReportsLeaksAndFailures)
    run scripts/test.sh; expectStatus $? 0 "clean run"
    expectLog "ctest .*--no-tests=error" "clean run"
    echo fail >"$State/ctest"
    run scripts/test.sh; expectStatus $? 8 "failing tests"
    # Thousands of leaked entries: the list is cut, the count and the status still come.
    echo "leak 3000" >"$State/ctest"
    run scripts/test.sh; expectStatus $? 1 "leaks"
    expectOut "Tests wrote outside their own homes (3000 entries" "leaks"
    [ "$(grep -c 'test-guard-home/leak-' "$Work/out")" -eq 20 ] || fail "leaks: the list is not the first 20"
    # Shared memory: the JACK folder the run made is removed; anything else new fails the run,
    # and what was there before is left alone.
    mkdir -p "$Work/shm/someone-elses"
    echo jack >"$State/ctest"
    run scripts/test.sh; expectStatus $? 0 "JACK folder"
    [ ! -e "$Work/shm/jack_db-$EUID" ] || fail "JACK folder: left in shared memory"
    echo shm >"$State/ctest"
    run scripts/test.sh; expectStatus $? 1 "shared memory left"
    expectOut "Tests left shared memory behind" "shared memory left"
    expectOut "^orvik-leftover" "shared memory left"
    grep -q "jack_db\|someone-elses" "$Work/out" && fail "shared memory left: names what is not the run's"
    [ -e "$Work/shm/someone-elses" ] || fail "shared memory left: removed what was there before"
    rm -f "$Work/shm/orvik-leftover"
    mkdir -p "$Work/shm/jack_db-$EUID"
    echo pass >"$State/ctest"
    run scripts/test.sh; expectStatus $? 0 "JACK folder there before"
    [ -e "$Work/shm/jack_db-$EUID" ] || fail "JACK folder there before the run was removed"
    ;;
  RunCommandInstallsOnlyWhatRunningNeeds)
    run scripts/run.sh trace; expectStatus $? 0 "run"
    expectLog "^OrvikSDR trace" "run"
    for P in googletest xvfb xdotool; do
      grep 'install -y' "$State/apt.log" | grep -qw $P && fail "run installed the test tool $P"
    done
    expectLog "install -y .*qt6-base-dev" "run"
    # Only what running needs is built: not the tests and benchmarks.
    expectLog "^cmake --build build --parallel [0-9]* --target program$" "run"
    [ "$(grep -c '^cmake --build' "$State/apt.log")" -eq 1 ] || fail "run: built more than the program"
    ;;
  *) echo "no case $Case" >&2; exit 2 ;;
esac
[ "$Failures" -eq 0 ] || exit 1
echo "passed: $Case"
