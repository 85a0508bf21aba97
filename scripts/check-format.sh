#!/usr/bin/env bash
# Checks that every C and C++ file of the project is laid out as .clang-format says, with
# Debian's clang-format (scripts/setup.sh installs it); fails naming each file that differs.
# With --fix, formats those files in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
[ "${1:-}" = "--fix" ] && fix=1

# The project's own sources: what git tracks, or, outside a clone, what lies under the tree
# apart from build folders and node packages.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.mm')
else
  mapfile -t files < <(find . \( -path './build*' -o -path ./node_modules \) -prune -o \
    -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \
    -o -name '*.mm' \) -print | sed 's|^\./||' | sort)
fi

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi

# Files checked side by side; each one that differs is named on its own line.
mapfile -t differing < <(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 1 sh -c \
  '[ ! -f "$1" ] || clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' check | sort)
if [ ${#differing[@]} -ne 0 ]; then
  echo "check-format: ${#differing[@]} files differ from .clang-format" \
    "(clang-format -i FILE, or scripts/check-format.sh --fix):"
  printf '  %s\n' "${differing[@]}"
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format says"
