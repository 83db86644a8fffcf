#!/usr/bin/env bash
# The programs the set-up and benchmark scripts start are where the build puts them: a path
# build/<tree>/src/... must exist in this build tree, and build/<tree>/bench/<name> must be a
# benchmark target.
# Usage: script_paths.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
cd "$root"

failed=0
while IFS=: read -r file path; do
    case $path in
    build/*/src/*)
        if [[ ! -x "$build/src/${path#build/*/src/}" ]]; then
            echo "$file starts $path, which the build does not make"
            failed=1
        fi
        ;;
    build/*/bench/*)
        name=${path##*/}
        if ! grep -qE "add_executable\(${name}( |$)" bench/CMakeLists.txt; then
            echo "$file starts $path, which is no benchmark target"
            failed=1
        fi
        ;;
    esac
done < <(grep -oE "build/[a-z]+/(src|bench)/[A-Za-z0-9_/]+" scripts/*.sh bench/*.sh | sort -u)
exit $failed
