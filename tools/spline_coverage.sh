#!/usr/bin/env bash
# Lists the public routines of the spline library that no test executes: builds the coverage
# preset, runs the whole suite, and reads gcov's per-function counts for splinelib/.
# Usage: tools/spline_coverage.sh [--no-build]   (prints one routine a line; none means all run)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/coverage
if [ "${1:-}" != "--no-build" ]; then
  cmake --preset coverage >/dev/null
  cmake --build --preset coverage >/dev/null
  find "$build" -name '*.gcda' -delete
  ctest --preset coverage >/dev/null
fi
# The library builds as one unit per room, each with its own object folder.
folders=$(find "$build" -path '*kernel_splinelib*.dir*' -name '*.gcda' -exec dirname {} \; | sort -u)
public=$(grep -oE '\bspl_[a-z0-9_]+[[:space:]]*\(' splinelib/spline_library.h | sed 's/[[:space:]]*($//' | sort -u)
# gcov -f prints "Function 'mangled'" then "Lines executed:P% of N" for every function.
executed=$(for objects in $folders; do (cd "$objects" && gcov -f -n ./*.gcda 2>/dev/null); done |
  awk "/^Function/ {name=\$2; gsub(/'/, \"\", name)} /^Lines executed/ && name != \"\" {
         split(\$2, part, \":\"); if (part[2] + 0 > 0) print name; name=\"\" }" |
  c++filt | sed 's/(.*//' | sort -u)
comm -23 <(echo "$public") <(echo "$executed")
