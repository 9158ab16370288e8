#!/usr/bin/env bash
# Runs each case of the crash canary (CrashCanary.cpp), whose process crashes while it holds the
# virtual KT-Q7TR open, alone through CTest, with CTest's output going to a file, and passes when
# each one
#   - ends within $bound seconds (its TIMEOUT is 20, which CTest cannot enforce on a process stuck in
#     its exit),
#   - is reported by CTest as the crash of its signal, with the canary's line before the crash and,
#     in the sanitized build, the sanitizer's report in its output,
#   - leaves no FUSE mount under its directory (its TMPDIR is there) and no live process that ran
#     in it, the virtual microphone's watchdog included (an orphan may linger a moment as a zombie).
# A case past its bound is rescued: the FUSE connections mounted under its directory are aborted,
# found in /proc/self/mountinfo (a stat of such a mount would hang), so that a process stuck in its
# exit finishes and the guard fails instead of hanging the run. Without FUSE, outside CI, the canary
# skips its case, and so does the guard, with the skip code.
# Usage: crash_ends_test.sh CANARY PROJECT_DIR SCRATCH_DIR GENERATOR SANITIZED(yes|no) SKIP_CODE
set -uo pipefail
canary=$1
project=$2
scratch=$3
generator=$4
sanitized=$5
skip_code=$6

bound=8  # seconds from CTest's start to its end
settle=5 # seconds the watchdog may take to unmount and to go once the case has ended

# CTest's verdicts on its console.
aborted='Subprocess aborted***Exception'
segfault='***Exception: SegFault'
# The sanitizers' options that decide how a report ends the process, as the sanitized test run sets
# them: with SIGABRT.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Each case with what CTest must say of it in the Release and in the sanitized build ("-": not run
# there), the sanitizer's report its output must hold in the sanitized build ("-": none), and the
# case run after it ("-": none), which must pass: a crash without a watchdog leaves its mount,
# served by nobody, to the next start of a virtual microphone.
cases=(
  # case                    | Release   | sanitized | sanitizer report                                 | then
  "Abort                    | $aborted  | $aborted  | -                                                | -"
  "NullWrite                | $segfault | $aborted  | ERROR: AddressSanitizer: SEGV on unknown address | -"
  "AbortWithTransferInFlight| $aborted  | $aborted  | -                                                | -"
  "AbortWithoutWatchdog     | $aborted  | $aborted  | -                                                | StartAfterACrash"
  "HeapUseAfterFree         | -         | $aborted  | ERROR: AddressSanitizer: heap-use-after-free     | -"
)

trim() {
  local text=$1
  text=${text#"${text%%[![:space:]]*}"}
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}

# Reads a row of the table into name, verdict (this build's), report (this build's) and next_case.
read_row() {
  local release sanitized_verdict
  IFS='|' read -r name release sanitized_verdict report next_case <<<"$1"
  name=$(trim "$name")
  next_case=$(trim "$next_case")
  if [ "$sanitized" = yes ]; then
    verdict=$(trim "$sanitized_verdict")
    report=$(trim "$report")
  else
    verdict=$(trim "$release")
    report=-
  fi
}

# Microseconds on the wall clock.
now() {
  echo "${EPOCHREALTIME//[.,]/}"
}

# Mount ids, major:minor device numbers and mount points (as mountinfo writes them: a space is
# \040) of the mounts at or below a directory.
mounts_under() {
  awk -v dir="$1" '
    BEGIN { gsub(/\\/, "\\134", dir); gsub(/ /, "\\040", dir); gsub(/\t/, "\\011", dir) }
    $5 == dir || index($5, dir "/") == 1 { print $1, $3, $5 }' /proc/self/mountinfo
}

# Aborts the FUSE connections mounted at or below a directory, which frees every process waiting
# for their servers, then detaches the mounts.
abort_mounts_under() {
  local mounts connections=/sys/fs/fuse/connections mounted_fusectl=false
  mounts=$(mounts_under "$1")
  [ -n "$mounts" ] || return 0
  if [ -z "$(ls -A "$connections" 2>/dev/null)" ]; then
    mount -t fusectl none "$connections" && mounted_fusectl=true
  fi
  while read -r _ device _; do
    echo "  aborting FUSE connection ${device#*:}"
    echo 1 >"$connections/${device#*:}/abort" || echo "  could not abort FUSE connection ${device#*:}"
  done <<<"$mounts"
  ! $mounted_fusectl || umount "$connections"
  while read -r _ _ point; do
    # \ooo becomes \0ooo, the octal escape of printf's %b.
    umount --lazy --no-canonicalize "$(printf '%b' "${point//\\/\\0}")"
  done <<<"$mounts"
}

# The live processes with a thread whose working directory is a directory or lies below it. Each
# thread is looked at: a process stuck in its exit may have only one thread left that is no zombie.
live_processes_in() {
  local task stat state
  find /proc/[0-9]*/task/[0-9]*/cwd -maxdepth 0 -printf '%l\t%h\n' 2>/dev/null |
    awk -F '\t' -v dir="$1" '$1 == dir || index($1, dir "/") == 1 { print $2 }' |
    while read -r task; do
      read -r stat 2>/dev/null <"$task/stat" || continue
      state=${stat##*) }
      state=${state%% *}
      [ "$state" = Z ] || [ "$state" = X ] || echo "${task#/proc/}" | cut -d/ -f1
    done | sort -u
}

# Waits up to $settle seconds for a command to print nothing.
settles() {
  local end=$((SECONDS + settle + 1))
  while [ -n "$("$@")" ]; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# Runs one case alone through CTest, its console going to $scratch/CASE.out, and checks that it ended
# within the bound, as CTest's verdict says; adds what went wrong to problems. Past the bound it
# rescues the case, and kills CTest and the case's processes if even that does not end it.
run_case() {
  local name=$1 verdict=$2 directory="$scratch/cases/$1" output="$scratch/$1.out" start ctest_pid line took end
  mkdir -p "$directory/tmp"
  start=$(now)
  (cd "$build" && exec ctest -R "^$name\$" --output-on-failure) >"$output" 2>&1 </dev/null &
  ctest_pid=$!
  while kill -0 "$ctest_pid" 2>/dev/null && [ $(($(now) - start)) -le $((bound * 1000000)) ]; do
    sleep 0.05
  done
  took=$(($(now) - start))
  took=$(printf '%d.%02d' $((took / 1000000)) $((took % 1000000 / 10000)))
  if kill -0 "$ctest_pid" 2>/dev/null; then
    problems+=("$name had not ended after $bound s: rescued by aborting its FUSE connections")
    echo "$name: still running after $bound s, with the processes $(live_processes_in "$directory" | tr '\n' ' ')"
    abort_mounts_under "$directory"
    end=$((SECONDS + 30))
    while kill -0 "$ctest_pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
      sleep 0.05
    done
    if kill -0 "$ctest_pid" 2>/dev/null; then
      problems+=("$name did not end when its FUSE connections were aborted: CTest and its processes killed")
      mapfile -t left < <(live_processes_in "$directory")
      kill -KILL "$ctest_pid" "${left[@]}" 2>/dev/null
    fi
  fi
  wait "$ctest_pid"

  if grep -q '^skipped case: ' "$output" && ! grep -q '^crash canary: ' "$output"; then
    cat "$output"
    grep '^skipped case: ' "$output"
    exit "$skip_code"
  fi
  line=$(grep -E "Test +#[0-9]+: $name " "$output")
  if [[ "$line" != *"$verdict"* ]]; then
    problems+=("$name: CTest did not report \"$verdict\": ${line:-it gave no result line}")
  fi
  outputs+=("$output")
  summary+="$name ended in $took s as \"$verdict\"; "
}

# Leftovers of an earlier run that went red must not make this one hang.
abort_mounts_under "$scratch"
rm -rf "$scratch"
mkdir -p "$scratch"

names=()
for row in "${cases[@]}"; do
  read_row "$row"
  [ "$verdict" = - ] || names+=("$name")
  [ "$verdict" = - ] || [ "$next_case" = - ] || names+=("$next_case")
done
build="$scratch/build"
if ! cmake -S "$project" -B "$build" -G "$generator" -DCANARY="$canary" -DCASES="$(IFS=';'; echo "${names[*]}")" \
  -DCASE_ROOT="$scratch/cases" >"$scratch/configure.log" 2>&1; then
  cat "$scratch/configure.log"
  echo "FAILED: the scratch project did not configure"
  exit 1
fi

failures=0
for row in "${cases[@]}"; do
  read_row "$row"
  [ "$verdict" != - ] || continue
  problems=()
  outputs=()
  summary=
  run_case "$name" "$verdict"
  grep -q '^crash canary: ' "$scratch/$name.out" || problems+=("$name never came to its crash")
  if [ "$report" != - ] && ! grep -qF -- "$report" "$scratch/$name.out"; then
    problems+=("$name: no sanitizer report \"$report\" in its output")
  fi
  [ "$next_case" = - ] || run_case "$next_case" Passed

  if ! settles mounts_under "$scratch/cases"; then
    problems+=("FUSE mounts are left: $(mounts_under "$scratch/cases" | cut -d' ' -f3 | tr '\n' ' ')")
    abort_mounts_under "$scratch/cases"
  fi
  if ! settles live_processes_in "$scratch/cases"; then
    mapfile -t left < <(live_processes_in "$scratch/cases")
    problems+=("processes are left: $(for p in "${left[@]}"; do echo "$p ($(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null))"; done)")
    kill -KILL "${left[@]}" 2>/dev/null
  fi

  if [ "${#problems[@]}" -gt 0 ]; then
    cat "${outputs[@]}"
    for problem in "${problems[@]}"; do
      echo "FAILED: $problem"
    done
    failures=$((failures + 1))
  else
    echo "passed: ${summary}nothing left behind"
  fi
done
[ "$failures" -eq 0 ]
