#!/usr/bin/env bash
# A sweep fanned out with GNU parallel over ssh, as the README shows it, on
# this machine: sshd started here on two loopback addresses (two "hosts")
# with throwaway keys, four shards, then merge. The merged results.csv must
# equal a one-machine run's apart from the seconds column. Exit 77 (skipped)
# when sshd, ssh or GNU parallel is missing.
# Usage: ssh_shards.sh BIN_DIR
set -euo pipefail
source "$(dirname "$0")/shard_support.sh"
bin=$1
sshd=/usr/sbin/sshd
for tool in "$sshd" ssh ssh-keygen parallel; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
sshd_pid=
made_privsep=
cleanup() {
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null && wait "$sshd_pid" 2>/dev/null
  [ -n "$made_privsep" ] && rmdir /run/sshd 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# sshd run as root needs its privilege separation folder.
if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then
  mkdir -p /run/sshd && chmod 755 /run/sshd && made_privsep=1
fi

ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
cp "$work/user_key.pub" "$work/authorized_keys"
chmod 600 "$work/authorized_keys"

# A free port: the first of a few tried that no one listens on.
port=
for candidate in $(shuf -i 20000-60000 -n 20); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "no free port found"; exit 1; }

cat >"$work/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
ListenAddress 127.0.0.2
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $work/sshd.pid
LogLevel ERROR
CONF
cat >"$work/ssh_config" <<CONF
Host host1 host2
  Port $port
  User $(id -un)
  IdentityFile $work/user_key
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
  ConnectTimeout 10
Host host1
  HostName 127.0.0.1
Host host2
  HostName 127.0.0.2
CONF

"$sshd" -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
sshd_pid=$!
for _ in $(seq 50); do
  ssh -F "$work/ssh_config" host1 true 2>/dev/null && ssh -F "$work/ssh_config" host2 true 2>/dev/null && break
  sleep 0.2
done
ssh -F "$work/ssh_config" host2 true || { cat "$work/sshd.log"; echo "sshd did not come up"; exit 1; }

# Two small images made here, and the plan over them.
shard_images "$work/images"
printf '2/host1\n2/host2\n' >"$work/hosts"
# Each shard notes the ssh connection it came through.
if ! timeout 120 parallel --sshloginfile "$work/hosts" --ssh "ssh -F $work/ssh_config" --halt now,fail=1 \
  'echo "$SSH_CONNECTION" >'"$work/via-{};" \
  "$bin/mojette-sweep" --shard {}/4 --jobs 1 --out "$work/shard-{}/" "${plan[@]}" ">$work/log-{} 2>&1" ::: 1 2 3 4; then
  cat "$work"/log-* "$work/sshd.log" 2>/dev/null
  echo "the shards over ssh failed"
  exit 1
fi
# Every shard came through sshd, and both hosts took shards.
for K in 1 2 3 4; do grep -q . "$work/via-$K" || { echo "shard $K did not run over ssh"; exit 1; }; done
for address in 127.0.0.1 127.0.0.2; do
  cat "$work"/via-* | awk '{print $3}' | grep -qx "$address" || { echo "no shard ran on $address"; exit 1; }
done
timeout 60 "$bin/mojette-sweep" merge "$work"/shard-{1,2,3,4} --out "$work/merged" >/dev/null
timeout 60 "$bin/mojette-sweep" --jobs 2 --out "$work/one" "${plan[@]}" >/dev/null 2>&1

same_as_one_machine "$work/merged" "$work/one" "four shards over ssh"
