#!/usr/bin/env bash
# Installs a built kernel tree (default build/default) into a temporary prefix, builds the consumer
# program and the example host program against that prefix alone and runs them (the example
# lists what it saves with the build tree's kernel-cli). Usage: tools/consumer/run.sh [<build-dir>]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build/default}" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix"
cmake -S "$here" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$work/build"
"$work/build/kernel-consumer" "$work"
mkdir "$work/example"
"$work/build/kernel-example" "$work/example" "$build/bin/kernel-cli"
