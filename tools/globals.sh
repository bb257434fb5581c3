#!/bin/sh
# Lists the program's mutable variables of static storage: every object in a
# writable data section (.bss, .data, their thread-local kin) of the engine's
# library and of main's file, namespace-scope or function-local alike, and
# prints their count last. Read-only tables (.rodata, .data.rel.ro) and the
# compiler's own objects (guard variables, exception references) are left
# out. It builds its own copy without link-time optimisation in
# build-globals/ (whose objects keep their local symbols), unless given
# another build folder of the same kind.
#
#   tools/globals.sh [build folder]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-globals}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TESTS=OFF -DVORN_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -j "${JOBS:-4}" --target vorn >/dev/null
nm -C --format=sysv "$dir/libvorncore.a" "$dir/CMakeFiles/vorn.dir/console/vorn.cpp.o" 2>/dev/null |
  awk -F'|' '$4 ~ /OBJECT|TLS/ && $7 ~ /^\.(bss|data|tbss|tdata)/ && $7 !~ /^\.data\.rel\.ro/ {
      name = $1; sub(/ +$/, "", name)
      if (name ~ /^(guard variable|DW\.ref\.)/) next
      print name
    }' | sort -u | awk '{ print } END { print NR " mutable variables" }'
