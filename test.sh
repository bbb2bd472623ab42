#!/usr/bin/env bash
# Builds everything and runs every test headless. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh

# One style for every source, the one .clang-format describes: a file that drifts from it fails
# here, before anything is built.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
JOBS=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
ctest --test-dir build -j "$JOBS" --output-on-failure --no-tests=error -LE 'soak|whole'
# Every test program once more, whole and shuffled, in a pass of its own: a test case and the
# whole run of its program would meet in the folders that test names.
ctest --test-dir build -j "$JOBS" --output-on-failure --no-tests=error -L whole

# Every reader of an outside file or network message has a fuzz target; its corpus is
# replayed here under AddressSanitizer and UndefinedBehaviorSanitizer. Fenwolt's end-to-end run
# is repeated in the same build so that LeakSanitizer checks the whole program at its exit.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fuzz_targets=$(cmake --build build-asan --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p' | sort -u)
cmake --build build-asan -j "$JOBS" --target $fuzz_targets fenwolt_e2e_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$JOBS" -L fuzz --output-on-failure --no-tests=error
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -R '^EndToEndTest\.'
