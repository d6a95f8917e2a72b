#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says.
# The layout is clang-format 14's (Debian 12): another major version lays
# some constructs out differently, so with one the check is skipped (exit 77)
# rather than failed. `check-format.sh --fix` rewrites the files instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wanted=14
tool=$(command -v "clang-format-$wanted" || command -v clang-format || true)
[[ -n $tool ]] || { echo "check-format: no clang-format (scripts/install-deps.sh test installs it)"; exit 77; }
major=$("$tool" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [[ $major != "$wanted" ]]; then
  echo "check-format: skipped, clang-format $major here; the tree is laid out by clang-format $wanted"
  exit 77
fi
mapfile -d '' files < <(git -C "$root" ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
cd "$root"
if [[ ${1:-} == --fix ]]; then
  "$tool" -i --style=file "${files[@]}"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  "$tool" --style=file "$f" | cmp -s - "$f" || { echo "not formatted: $f"; bad=1; }
done
[[ $bad == 0 ]] || { echo "check-format: run scripts/check-format.sh --fix"; exit 1; }
echo "check-format: ${#files[@]} files as .clang-format says"
