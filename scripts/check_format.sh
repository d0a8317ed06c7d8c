#!/usr/bin/env bash
# Fails, naming the files, when a committed C++ source is out of .clang-format's layout.
# `scripts/check_format.sh fix` lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [ "${1:-}" = fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=$(clang-format --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "format: these files differ from .clang-format (scripts/check_format.sh fix lays them out):" >&2
  echo "$bad" >&2
  exit 1
fi
echo "format: every source file matches .clang-format"
