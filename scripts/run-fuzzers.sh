#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz, writes their seed corpus and runs each
# for a bounded time (TARSEL_FUZZ_SECONDS, default 60). Exits non-zero when a target finds a crash;
# the input that caused it is kept in build-fuzz/fuzz-artifacts.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

seconds=${TARSEL_FUZZ_SECONDS:-60}
dir="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARSEL_FUZZ=ON \
    -DBUILD_TESTING=OFF -DTARSEL_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target fuzz_scene_file fuzz_scene_json make_scene_corpus \
    fuzz_firmware_file make_firmware_corpus fuzz_worker_answers make_answer_corpus

seeds="$dir/fuzz-seeds"
rm -rf "$seeds"
"$dir/fuzz/make_scene_corpus" "$seeds/file" "$seeds/json"
"$dir/fuzz/make_firmware_corpus" "$seeds/firmware"
"$dir/fuzz/make_answer_corpus" "$seeds/answers"
mkdir -p "$dir/fuzz-artifacts"

status=0
run() {
    local target=$1 seed_dir=$2
    shift 2
    local work="$dir/fuzz-corpus/$target" log="$dir/fuzz-$target.log"
    mkdir -p "$work"
    echo "fuzzing $target for ${seconds}s"
    if "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$dir/fuzz-artifacts/$target-" "$@" "$work" "$seed_dir" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done' "$log" || true
    else
        tail -n 80 "$log"
        echo "$target failed; see $log"
        status=1
    fi
}
run fuzz_scene_file "$seeds/file"
run fuzz_scene_json "$seeds/json" -dict="$here/fuzz/scene.dict"
# Up to one byte beyond the largest firmware file the dialog reads.
run fuzz_firmware_file "$seeds/firmware" -max_len=524296
run fuzz_worker_answers "$seeds/answers" -max_len=8192
exit $status
