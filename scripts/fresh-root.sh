#!/usr/bin/env bash
# Runs the README's two commands, scripts/demo.sh and then scripts/test.sh, as on a new Debian 12
# machine: in a fresh clone of the commit checked out here (HEAD: changes not committed are not
# part of it), inside a clean Debian 12 root (minbase), as root. It fails when either command
# fails, so a package missing from scripts/install-deps.sh fails here instead of for a user.
# CI runs it; a maintainer can too, as root with the network to deb.debian.org.
#
# The clean root is made once by mmdebstrap (installed here when missing) and kept as a tarball
# in $TARVIK_CI_CACHE (~/.cache/tarvik-ci by default), made again when missing or a month old;
# every run unpacks it anew into a temporary folder and removes that afterwards. Inside, /proc,
# /dev, /dev/pts (the tests' pseudo-terminals) and /dev/shm are mounted in a mount namespace of
# its own, and everything runs in a process namespace of its own: when the run ends or is
# stopped, its processes and mounts go with it.
#
# FRESH_ROOT_RUNS=2 runs the two commands a second time in the same root (the timing of a
# second run).
set -euo pipefail

mirror=http://deb.debian.org
suite=bookworm

# Inside the namespaces: mount, enter the root, run the commands with a new machine's
# environment.
if [ "${1:-}" = --inside ]; then
  rootfs=$2
  mount -t proc proc "$rootfs/proc"
  for d in dev dev/pts dev/shm; do
    mount --bind "/$d" "$rootfs/$d"
  done
  exec chroot "$rootfs" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    TERM="${TERM:-dumb}" CI="${CI:-}" RUNS="${FRESH_ROOT_RUNS:-1}" \
    bash -euo pipefail -c '
      cd /root/tarvik
      for run in $(seq "$RUNS"); do
        for command in scripts/demo.sh scripts/test.sh; do
          echo "==== fresh root, run $run: $command ===="
          start=$SECONDS
          "$command"
          echo "==== fresh root, run $run: $command passed in $((SECONDS - start)) s ===="
        done
      done' </dev/null
fi

[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (mounts, chroot)" >&2; exit 1; }
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
  echo "Note: changes not committed in $repo are not part of this run (it tests $commit)."

if ! command -v mmdebstrap >/dev/null; then
  echo "Installing mmdebstrap"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap
fi

cache=${TARVIK_CI_CACHE:-${HOME:-/root}/.cache/tarvik-ci}
tarball=$cache/$suite-minbase.tar
mkdir -p "$cache"
if [ -z "$(find "$tarball" -mtime -30 2>/dev/null)" ]; then
  echo "==== making a clean Debian 12 root ($tarball) ===="
  partial=$(mktemp "$cache/partial.XXXXXX")
  mmdebstrap --quiet --variant=minbase --format=tar "$suite" "$partial" \
    "deb $mirror/debian $suite main" \
    "deb $mirror/debian $suite-updates main" \
    "deb $mirror/debian-security $suite-security main" ||
    { rm -f "$partial"; exit 1; }
  mv "$partial" "$tarball"
fi

rootfs=$(mktemp -d "${TMPDIR:-/var/tmp}/tarvik-fresh-root.XXXXXX")
ns_pid=
cleanup() {
  # unshare ignores SIGTERM while its child runs, so it is killed; --kill-child then kills the
  # first process of the namespace, which takes the others with it. The mounts, never seen out
  # here, end with the namespace.
  if [ -n "$ns_pid" ] && kill -0 "$ns_pid" 2>/dev/null; then
    kill -KILL "$ns_pid" 2>/dev/null || true
    wait "$ns_pid" 2>/dev/null || true
  fi
  local mounts
  mounts=$(findmnt -rno TARGET)
  if grep -q "^$rootfs/" <<<"$mounts"; then
    echo "$0: something is still mounted under $rootfs; leaving it in place" >&2
  else
    rm -rf --one-file-system "$rootfs"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

tar -xf "$tarball" -C "$rootfs" --numeric-owner
rm -f "$rootfs/etc/resolv.conf"
cp -L /etc/resolv.conf "$rootfs/etc/resolv.conf"
# A fresh clone of the commit under test, as a user would make it.
git -c safe.directory='*' clone --quiet --no-local --no-checkout "$repo" "$rootfs/root/tarvik"
git -C "$rootfs/root/tarvik" cat-file -e "$commit^{commit}" 2>/dev/null ||
  git -c safe.directory='*' -C "$rootfs/root/tarvik" fetch --quiet origin "$commit"
git -C "$rootfs/root/tarvik" checkout --quiet --detach "$commit"

echo "==== the README's commands on a fresh clone of $commit in a clean Debian 12 root ===="
# Started in the background so that a signal reaches the trap at once.
unshare --mount --propagation private --pid --fork --kill-child \
  "$repo/scripts/fresh-root.sh" --inside "$rootfs" &
ns_pid=$!
status=0
wait "$ns_pid" || status=$?
ns_pid=
exit "$status"
