#!/usr/bin/env bash
# The test command's set-up while another program holds the package lock: a holder of
# our own takes /var/lib/dpkg/lock-frontend for HOLD seconds (60), and the set-up, made
# to install one package that is already there, must wait for it, say so, and pass.
# Root only (exits 77 otherwise). The holder dies with this script, however it ends.
# Usage: package_lock.sh SOURCE-FOLDER [HOLD]
set -euo pipefail
root=$1
hold=${2:-60}
[ "$(id -u)" -eq 0 ] || { echo "SKIP: only root may take the package lock"; exit 77; }
for tool in python3 apt-get apt-mark; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# A package of the test command's that is installed by hand: apt-get install then
# changes nothing, but still takes the lock.
package=$(bash -c 'source "$1"; printf "%s\n" "${TEST_COMMAND_PACKAGES[@]}"' _ "$root/scripts/common.sh" |
    grep -Fxf <(apt-mark showmanual) | head -n 1 || true)
[ -n "$package" ] || { echo "SKIP: no package of the test command is installed by hand"; exit 77; }

work=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2> /dev/null || true; rm -rf "$work"' EXIT
mkfifo "$work/held"
# The kernel drops an fcntl lock with its process; the holder also ends when its parent
# (this script) does.
python3 - "$hold" 3> "$work/held" <<'PYTHON' &
import ctypes, fcntl, os, signal, sys, time
ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
fd = os.open("/var/lib/dpkg/lock-frontend", os.O_RDWR | os.O_CREAT, 0o640)
deadline = time.monotonic() + 120
while True:
    try:
        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit("the lock stayed busy")
        time.sleep(0.5)
os.write(3, b"held\n")
os.close(3)
time.sleep(float(sys.argv[1]))
PYTHON
holder=$!
read -r -t 150 state < "$work/held" || { echo "the holder could not take the lock"; exit 1; }
[ "$state" = held ]
start=$SECONDS
status=0
TARVANEL_ASSUME_MISSING=$package timeout 400 bash "$root/scripts/test.sh" --packages-only > "$work/out" 2>&1 ||
    status=$?
took=$((SECONDS - start))
cat "$work/out"
echo "set-up: exit $status after $took s; the lock was held for $hold s"
[ "$status" -eq 0 ] || { echo "the set-up failed while the lock was held"; exit 1; }
grep -q "Waiting for the package lock, held by process $holder" "$work/out" ||
    { echo "the set-up did not say whose lock it waited for"; exit 1; }
[ "$took" -ge $((hold - 5)) ] || { echo "the set-up ended before the lock was free"; exit 1; }
echo "the set-up waited for the package lock and passed"
