#!/usr/bin/env bash
# Runs every test program of the build N times, to find tests whose verdict
# depends on chance or on the machine's speed:
#   scripts/repeat-tests.sh N [REGEX]
# Each round runs every CTest test program (only those whose name matches
# REGEX, when given) once, in its own process, with the environment CTest
# gives it. Googletest programs run their tests in an order shuffled with a
# seed drawn afresh for each run. A failure is reported with its program,
# round and seed, and its whole output is kept in a file that the report
# names; rerun it with `PROGRAM --gtest_shuffle --gtest_random_seed=SEED`.
# Ends with a one-line summary; the exit status is 1 when anything failed.
# Builds nothing: run scripts/build.sh (or scripts/test.sh) first.
# BUILD_DIR chooses the build (default build/); the outputs go to
# BUILD_DIR/repeat-tests/, emptied at the start.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! [[ ${1:-} =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/repeat-tests.sh N [REGEX]   (N: rounds, at least 1)" >&2
  exit 2
fi
rounds=$1
pattern=${2:-}
build=$(cd "${BUILD_DIR:-build}" && pwd)
out="$build/repeat-tests"
rm -rf "$out"
mkdir -p "$out"

# One line per test program: name, timeout, working directory, then the
# command and its environment (NUL-separated, base64 so that a line stays one).
python3 - "$build" "$pattern" >"$out/programs" <<'PY'
import base64, json, re, subprocess, sys
build, pattern = sys.argv[1], sys.argv[2]
listing = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                                    check=True, capture_output=True, text=True).stdout)
for test in listing["tests"]:
    if pattern and not re.search(pattern, test["name"]):
        continue
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = props.get("ENVIRONMENT", [])
    pack = lambda items: base64.b64encode("\0".join(items).encode()).decode() or "-"
    print(test["name"], int(float(props.get("TIMEOUT", 1500))), props.get("WORKING_DIRECTORY", build),
          pack(test["command"]), pack(env))
PY
programs=$(wc -l <"$out/programs")
if [ "$programs" -eq 0 ]; then
  echo "repeat-tests: no test program in $build${pattern:+ matches $pattern}" >&2
  exit 2
fi

unpack() { [ "$1" = - ] || base64 -d <<<"$1" | tr '\0' '\n'; }

runs=0
failures=()
for ((round = 1; round <= rounds; round++)); do
  while read -r -u 3 name timeout_s workdir command env; do
    mapfile -t argv < <(unpack "$command")
    mapfile -t environment < <(unpack "$env")
    seed=$((RANDOM * 32768 + RANDOM))
    seed=$((seed % 99999 + 1))  # googletest takes 1..99999
    shuffle=()
    if grep -q -a gtest_random_seed "${argv[0]}"; then
      shuffle=(--gtest_shuffle "--gtest_random_seed=$seed")
    else
      seed=-
    fi
    log="$out/$name.round$round.seed$seed.log"
    runs=$((runs + 1))
    start=$SECONDS
    status=0
    (cd "$workdir" && env "${environment[@]}" timeout -k 10 "$timeout_s" "${argv[@]}" "${shuffle[@]}") \
      </dev/null >"$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
      rm -f "$log"
      printf 'round %d/%d  %-28s passed (%ds)\n' "$round" "$rounds" "$name" $((SECONDS - start))
    else
      failures+=("$name round $round seed $seed")
      printf 'round %d/%d  %-28s FAILED with status %d (seed %s): output in %s\n' \
        "$round" "$rounds" "$name" "$status" "$seed" "$log"
      grep -a -E '^\[  FAILED  \]|Failure$' "$log" | head -n 10 | sed 's/^/    /' || true
    fi
  done 3<"$out/programs"
done

if [ ${#failures[@]} -eq 0 ]; then
  echo "repeat-tests: $rounds rounds of $programs test programs, $runs runs: all passed"
else
  list=$(printf '%s, ' "${failures[@]}")
  echo "repeat-tests: $rounds rounds of $programs test programs, $runs runs: ${#failures[@]} failed" \
    "(${list%, }); outputs in $out"
  exit 1
fi
