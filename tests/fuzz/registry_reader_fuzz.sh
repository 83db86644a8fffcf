#!/usr/bin/env bash
# Builds the registry reader's libFuzzer target with clang (only the reader's and writer's
# sources, against QtCore) and runs it for a bounded time from a small seed corpus.
# Usage: registry_reader_fuzz.sh [seconds] [work-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../src" && pwd)
seconds=${1:-30}
work=${2:-${TMPDIR:-/tmp}/tarnwick-fuzz}
mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"

sources=("$src/common/HugePages.cpp" "$src/state/RegistryValue.cpp" "$src/state/RegistryKey.cpp"
         "$src/state/RegistryReader.cpp" "$src/state/RegistryWriter.cpp"
         "$here/registry_reader_fuzz.cpp")
binary=$work/registry_reader_fuzz
stale=0
[[ -x $binary ]] || stale=1
for f in "${sources[@]}" "$src"/state/Registry*.h "$0"; do
    [[ $f -nt $binary ]] && stale=1
done
if ((stale)); then
    echo "Building $binary"
    # shellcheck disable=SC2046
    clang++ -std=c++20 -g -O1 -fPIC -Wall -Wextra \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        -I"$src" $(pkg-config --cflags Qt6Core) "${sources[@]}" \
        $(pkg-config --libs Qt6Core) -o "$binary.new"
    mv "$binary.new" "$binary"
fi

# Seeds: what regedit and this program write, and the odd corners of the format.
seed() { printf '%b' "$2" >"$work/seeds/$1"; }
seed v5 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\n"ShowCmd"="1"\n"NormPos"="209,100,1028,669"\n\n[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items]\n"Count"="2"\n"Item0"="/home/u/a \\"b\\".avi"\n"Item1"=hex(1):61,00,0a,00,\\\n  62,00,00,00\n'
seed types 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\X]\r\n@="default"\r\n"d"=dword:0000000a\r\n"b"=hex:01,02,ff\r\n"e"=hex(2):25,00,41,00,25,00,00,00\r\n"m"=hex(7):61,00,00,00,00,00\r\n"q"=hex(b):01,00,00,00,00,00,00,00\r\n"n"=hex(0):\r\n'
seed deletions 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A\\B]\n"x"="1"\n"y"=-\n; comment\n[-HKEY_CURRENT_USER\\A\\B]\n[hkey_current_user\\a]\n"X"="2"\n'
seed regedit4 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n"Name"="Caf\xe9"\r\n"P"=hex(2):25,54,4d,50,25,00\r\n'
seed utf16 '\xff\xfeW\0i\0n\0d\0o\0w\0s\0 \0R\0e\0g\0i\0s\0t\0r\0y\0 \0E\0d\0i\0t\0o\0r\0 \0V\0e\0r\0s\0i\0o\0n\0 \x005\0.\x000\x000\0\r\0\n\0\r\0\n\0[\0H\0K\0E\0Y\0_\0U\0S\0E\0R\0S\0\\\0x\0]\0\r\0\n\0"\0a\0"\0=\0"\0\x16\x04"\0\r\0\n\0'
seed damaged '[General]\nsize=1\n'

cat >"$work/registry.dict" <<'DICT'
"Windows Registry Editor Version 5.00"
"REGEDIT4"
"[HKEY_CURRENT_USER\\"
"[-HKEY_CURRENT_USER\\"
"\"=\""
"\"=-"
"@="
"=hex:"
"=hex(2):"
"=hex(1):"
"=dword:"
",\\\x0a  "
"\x0d\x0a"
"\\\\"
"\\\""
"\xff\xfe"
DICT

cd "$work"
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="$work/registry.dict" -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
    "$work/corpus" "$work/seeds"
