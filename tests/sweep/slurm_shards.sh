#!/usr/bin/env bash
# A sweep submitted with scripts/slurm-sweep.sh to a one-node Slurm cluster of
# its own on this machine: munged, slurmctld and slurmd started here with a
# throwaway key and configuration (loopback address, free ports), stopped on
# exit. The array's second task fails on its first try, so the merge job
# never starts and merge refuses that shard; `slurm-sweep.sh resume` submits
# that task again and a merge, whose folder must equal a one-machine run's
# apart from the seconds column. Each task is bound to the one CPU it is
# given, as on a cluster, and its runner must count that CPU alone. Exit 77 (skipped) when Slurm or munge is
# missing.
# Usage: slurm_shards.sh BIN_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/shard_support.sh"
bin=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
for tool in munged munge slurmctld slurmd sbatch squeue scontrol scancel; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
    { echo "skipped: $tool is missing (scripts/deps.sh test installs Slurm and munge)"; exit 77; }
done
export PATH=$PATH:/usr/sbin

work=$(mktemp -d)
daemons=()
cleanup() {
  local pid
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  tail -n 20 "$work"/log/*.log "$work"/sweep/logs/*.log 2>/dev/null || true
  exit 1
}

# Free ports: the first of a few tried that no one listens on.
free_port() {
  local candidate
  for candidate in $(shuf -i 20000-60000 -n 20); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then echo "$candidate"; return; fi
  done
  fail "no free port found"
}

mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/log"
chmod 711 "$work" "$work/munge"
head -c 1024 /dev/urandom >"$work/munge/key"
chmod 600 "$work/munge/key"
munged --foreground --force --key-file="$work/munge/key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/pid" --seed-file="$work/munge/seed" --log-file="$work/log/munged.log" \
  2>>"$work/log/munged.log" &
daemons+=($!)

ctld_port=$(free_port)
slurmd_port=$(free_port)
[ "$ctld_port" != "$slurmd_port" ] || slurmd_port=$((ctld_port + 1))
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=sweeptest
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MailProg=/bin/true
KillWait=5
MinJobAge=600
NodeName=sweepnode NodeHostname=$(hostname) NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=sweep Nodes=sweepnode Default=YES MaxTime=INFINITE State=UP
CONF

# munged must answer before the Slurm daemons authenticate through it.
for _ in $(seq 50); do
  echo | munge -S "$work/munge/socket" >/dev/null 2>&1 && break
  sleep 0.1
done
echo | munge -S "$work/munge/socket" >/dev/null 2>&1 || fail "munged did not start"
slurmctld -D -f "$SLURM_CONF" >>"$work/log/slurmctld.log" 2>&1 &
daemons+=($!)
slurmd -D -N sweepnode -f "$SLURM_CONF" >>"$work/log/slurmd.log" 2>&1 &
daemons+=($!)
for _ in $(seq 100); do
  [ "$(sinfo -h -n sweepnode -o %t 2>/dev/null)" = idle ] && break
  sleep 0.2
done
[ "$(sinfo -h -n sweepnode -o %t 2>/dev/null)" = idle ] || fail "the node did not come up"

# Two small images made here, and the plan over them.
shard_images "$work/images"

# The runner as the tasks see it: task 2's first try is stopped by SIGTERM
# as soon as it starts (as a time limit would stop it), so its shard is
# left unfinished (or not even begun) and the task ends in failure.
cat >"$work/sweep-once-stopped" <<SCRIPT
#!/usr/bin/env bash
if [ "\${SLURM_ARRAY_TASK_ID:-}" = 2 ] && mkdir "$work/stopped-once" 2>/dev/null; then
  "$bin/mojette-sweep" "\$@" &
  kill -STOP \$! 2>/dev/null; kill -TERM \$! 2>/dev/null; kill -CONT \$! 2>/dev/null
  wait \$!
  exit 1
fi
exec "$bin/mojette-sweep" "\$@"
SCRIPT
chmod +x "$work/sweep-once-stopped"

# wait_for SECONDS CONDITION...: polls until the condition holds.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}
queue_empty_but() { [ "$(squeue -h -o %i | grep -vx "$1" | wc -l)" -eq 0 ]; }

slurm_sweep=$source_dir/scripts/slurm-sweep.sh
submitted=$(bash "$slurm_sweep" submit --shards 4 --sweep "$work/sweep-once-stopped" "$work/sweep" "${plan[@]}") ||
  fail "submit failed"
echo "$submitted"
merge_job=$(cat "$work/sweep/merge.job")
# Every task ends; the merge waits on a dependency the failed task broke.
wait_for 120 queue_empty_but "$merge_job" || fail "the array did not end"
merge_reason() { [ "$(squeue -h -j "$merge_job" -o %r)" = DependencyNeverSatisfied ]; }
wait_for 30 merge_reason || fail "the merge job waits for '$(squeue -h -j "$merge_job" -o %r)', not a broken dependency"
for K in 1 3 4; do
  grep -q '"finished": true' "$work/sweep/shards/$K/meta.json" || fail "shard $K did not finish"
  grep -q '"cores": 1,' "$work/sweep/shards/$K/meta.json" || fail "shard $K counted more CPUs than its task's one"
done
if "$bin/mojette-sweep" merge "$work"/sweep/shards/{1,2,3,4} --out "$work/early" >/dev/null 2>"$work/early.err"; then
  fail "merge took the failed shard"
fi
grep -q "shards/2" "$work/early.err" || fail "merge refused, but not for shard 2: $(cat "$work/early.err")"

resumed=$(bash "$slurm_sweep" resume "$work/sweep") || fail "resume failed"
echo "$resumed"
case "$resumed" in *"tasks 2 of 4"*) ;; *) fail "resume submitted more than task 2: $resumed" ;; esac
squeue -h -j "$merge_job" -o %i 2>/dev/null | grep -qx "$merge_job" && fail "the stale merge job was not cancelled"
wait_for 120 test -f "$work/sweep/merged/meta.json" || fail "the merge did not run"
wait_for 30 queue_empty_but none || fail "jobs are left in the queue"
grep -q '"cores": \[1, 1, 1, 1\],' "$work/sweep/merged/meta.json" || fail "the merge does not list the shards' cores"

timeout 60 "$bin/mojette-sweep" --jobs 2 --out "$work/one" "${plan[@]}" >/dev/null 2>&1
same_as_one_machine "$work/sweep/merged" "$work/one" "a Slurm array of four shards, one resubmitted"
cmp "$work/sweep/merged/summary.md" "$work/one/summary.md"
