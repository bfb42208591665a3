#!/bin/sh
# Builds the fuzz targets with clang in build/fuzz and runs the model-file target on each encoding
# and the journal-replay target, each for a bounded time: model files from a seed corpus of the
# files the model-file tests write, journals from seeds the replay target writes of real calls.
#   tools/run_fuzz.sh [seconds per encoding, default 20]
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-20}"
root="$(pwd)"
fuzz_dir="$root/build/fuzz"

# Seeds: the files of the round-trip tests, written by the default build's model tests, and a
# surface entity on an n-sided patch, written by the patch tests.
cmake --preset default >/dev/null
cmake --build --preset default -j6 --target model_tests pointeval_tests >/dev/null
seeds="$fuzz_dir/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
MODEL_FILE_SEED_DIR="$seeds" "$root/build/default/bin/model_tests" \
  --gtest_filter='EveryEncodingAndVersion/ModelFileRoundTrip.*' >/dev/null
MODEL_FILE_SEED_DIR="$seeds" "$root/build/default/bin/pointeval_tests" \
  --gtest_filter='*NSidedPatchFiles.ASurfaceEntityOnAPatchComesBack*' >/dev/null

cmake -S "$root" -B "$fuzz_dir" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKERNEL_FUZZ=ON -DKERNEL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address" >/dev/null
cmake --build "$fuzz_dir" -j6 --target model_file_fuzz journal_replay_fuzz >/dev/null

status=0
for encoding in text binary tagged; do
  corpus="$fuzz_dir/corpus/$encoding"
  mkdir -p "$corpus"
  cp "$seeds"/${encoding}_* "$corpus"/
  text=0
  [ "$encoding" = text ] && text=1
  echo "fuzzing the $encoding encoding for ${seconds}s"
  # The unit time-out is for hangs: a patch record asking for a large saved grid is refitted over
  # tens of thousands of samples, a few seconds in a release build and ten times that here.
  if ! MODEL_FILE_FUZZ_TEXT=$text "$fuzz_dir/bin/model_file_fuzz" "$corpus" \
      -max_total_time="$seconds" -timeout=90 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$fuzz_dir/crash-$encoding-" -print_final_stats=1 2>"$fuzz_dir/$encoding.log"; then
    echo "the $encoding run failed: see $fuzz_dir/$encoding.log"
    tail -n 40 "$fuzz_dir/$encoding.log"
    status=1
  fi
done
corpus="$fuzz_dir/corpus/journal"
mkdir -p "$corpus"
JOURNAL_FUZZ_SEED_DIR="$corpus" "$fuzz_dir/bin/journal_replay_fuzz"
echo "fuzzing journal replay for ${seconds}s"
if ! "$fuzz_dir/bin/journal_replay_fuzz" "$corpus" \
    -max_total_time="$seconds" -timeout=90 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$fuzz_dir/crash-journal-" -print_final_stats=1 2>"$fuzz_dir/journal.log"; then
  echo "the journal run failed: see $fuzz_dir/journal.log"
  tail -n 40 "$fuzz_dir/journal.log"
  status=1
fi
exit $status
