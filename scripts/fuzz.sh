#!/usr/bin/env bash
# Fuzzes the parsers: builds the targets of tests/fuzz/ with clang's libFuzzer and the address and
# undefined-behaviour sanitizers into build-fuzz-clang/, then runs each for the given seconds
# (default 60), starting from its seed corpus.
#   scripts/fuzz.sh [seconds] [target...]      targets: the folder names in tests/fuzz/corpus/
# Inputs that find new paths collect in build-fuzz-clang/fuzz-corpus/<target>/ (the seeds stay as
# they are). An input that breaks a target is left in build-fuzz-clang/fuzz-findings/; add it to
# tests/fuzz/corpus/<target>/ as finding-<what> with the fix, so the test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  for folder in tests/fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
fi

scripts/setup.sh clang libclang-rt-14-dev
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DDRAYKO_FUZZ=ON -DDRAYKO_WITH_CLIENT=OFF
cmake --build build-fuzz-clang -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz-clang/fuzz-findings
# Leaks of libraries that are not ours, each with its reason (see the file). Its entries name
# functions of OpenSSL, which only the signature target calls; matching them takes the full
# unwinding of every allocation, which the other targets are spared for speed.
suppressions="suppressions=$PWD/tests/fuzz/lsan.supp"
failed=()
for target in "${targets[@]}"; do
  corpus=build-fuzz-clang/fuzz-corpus/$target
  mkdir -p "$corpus"
  echo "fuzz: $target for ${seconds}s"
  unwinding=""
  [[ $target == version_signature ]] && unwinding=":fast_unwind_on_malloc=0"
  if ! LSAN_OPTIONS="$suppressions$unwinding" build-fuzz-clang/bin/fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix=build-fuzz-clang/fuzz-findings/"$target"- "$corpus" tests/fuzz/corpus/"$target"; then
    failed+=("$target")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]} (inputs in build-fuzz-clang/fuzz-findings/)"
  exit 1
fi
echo "fuzz: no findings in ${targets[*]}"
