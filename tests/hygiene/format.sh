#!/usr/bin/env bash
# Every C++ file of the project is formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' 2>/dev/null ||
                        find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0)
clang-format --dry-run --Werror "${files[@]}"
