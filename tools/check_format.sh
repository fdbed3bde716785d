#!/usr/bin/env bash
# Fails when a C or C++ file of the tree differs from what clang-format makes
# of it with the root's .clang-format; `clang-format -i FILE` fixes one.
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
cd "$root"
files=$(git ls-files '*.c' '*.cc' '*.h')
if [ -z "$files" ]; then
  echo "format: git lists no C or C++ file in $root" >&2
  exit 1
fi
stovrel_run bash -c 'set -o pipefail
  git ls-files -z "*.c" "*.cc" "*.h" | xargs -0 clang-format --dry-run -Werror'
echo "format: every file as clang-format makes it"
