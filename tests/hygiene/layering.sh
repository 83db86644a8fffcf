#!/usr/bin/env bash
# Each folder of src/ includes only headers of the folders its library links; the tests of a
# layer below the window include nothing of the window either.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

declare -A allowed=(
    [common]="common"
    [playlist]="common playlist"
    [media]="common media"
    [control]="common playlist media control"
    [state]="common state"
    [desktop]="common playlist media control state desktop"
    [ui]="common playlist media control state desktop ui"
    [app]="common playlist media control state desktop ui app"
)
# Test folders and the src folders they test; support/ is the tests' own.
declare -A tested=(
    [playlist]=playlist [media]=media [control]=control [state]=state [desktop]=desktop
    [ui]=app [e2e]=app [fuzz]="state playlist"
)

status=0
check() { # <file> <allowed folders...>
    local file=$1
    shift
    local include folder
    while read -r include; do
        folder=${include%%/*}
        [[ $folder == support ]] && [[ $file == tests/* ]] && continue
        if [[ " $* " != *" $folder "* ]]; then
            echo "$file includes \"$include\", outside its layer (allowed: $*)"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
}

for dir in src/*/; do
    layer=$(basename "$dir")
    if [[ -z ${allowed[$layer]+x} ]]; then
        echo "src/$layer has no place in the layers: add it to $0"
        status=1
        continue
    fi
    while IFS= read -r -d '' file; do
        check "$file" ${allowed[$layer]}
    done < <(find "$dir" \( -name "*.h" -o -name "*.cpp" \) -print0)
done

for dir in tests/*/; do
    name=$(basename "$dir")
    [[ -z ${tested[$name]+x} ]] && continue
    layers=""
    for layer in ${tested[$name]}; do
        layers+=" ${allowed[$layer]}"
    done
    while IFS= read -r -d '' file; do
        # shellcheck disable=SC2086 # the folders are words
        check "$file" $layers
    done < <(find "$dir" \( -name '*.h' -o -name '*.cpp' \) -print0)
done

# Only the window and the program may use Qt Widgets.
if grep -rlE '#include <(QtWidgets/)?Q(Widget|Application|Dialog|MessageBox|PushButton|CheckBox|ListView|Layout)>' \
    src/common src/playlist src/media src/control src/state tests/playlist tests/media \
    tests/control tests/state 2>/dev/null; then
    echo "the files above use Qt Widgets below the window"
    status=1
fi
exit $status
