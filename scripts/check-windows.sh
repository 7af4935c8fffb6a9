#!/usr/bin/env bash
# Compiles plugin/ and platform/ (less platform/posix/) with mingw-w64, with
# windows.h included first in every file, so a name that windows.h defines as
# a macro or a POSIX call outside platform/posix/ shows at once; then checks
# that the exported boundary exports exactly its 36 names. Not part of CI:
# the Windows build itself comes later. Installs g++-mingw-w64-x86-64-posix.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=x86_64-w64-mingw32-g++-posix
if ! command -v "$cxx" >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends g++-mingw-w64-x86-64-posix
fi
build=build-wincheck
cmake -S . -B "$build" -DSPARREL_TESTS=OFF -DSPARREL_BENCH=OFF >/dev/null
cmake --build "$build" --target sparrel-messages >/dev/null
# The third-party headers the plug-in includes (OpenSSL, gumbo, bzip2),
# without the rest of the Linux headers.
shim="$build/windows-shim"
mkdir -p "$shim/openssl"
for f in /usr/include/openssl/* /usr/include/x86_64-linux-gnu/openssl/*; do ln -sf "$f" "$shim/openssl/"; done
ln -sf /usr/include/gumbo.h /usr/include/tag_enum.h /usr/include/bzlib.h "$shim/"
flags=(-std=c++20 -Wall -Wextra -include windows.h -I. -I"$build/generated" -idirafter "$shim"
  -DSPARREL_AUTHOR='"a"' -DSPARREL_SUPPORT_ADDRESS='"b"' -DSPARREL_DIRECTORY_SHIFT=7
  -DSPARREL_LIST_SCRAMBLE_KEY='"00112233445566778899aabbccddeeff"' -DSPARREL_VERSION_PAGE_URL='"c"'
  -DSPARREL_CHECK_REQUEST_HOST='"d"' -DSPARREL_COMBZ_HOST='"e"' -DSPARREL_WEB_SITE_URL='"f"')
failed=0
# The pictures' cairo drawing is Linux's; Windows draws them with GDI+ (win32/).
for f in $(git ls-files 'plugin/*.cpp' 'platform/*.cpp' | grep -v -e '^platform/posix/' -e '^platform/forms/[a-z]*_cairo.cpp$'); do
  "$cxx" "${flags[@]}" -fsyntax-only "$f" || failed=1
done
"$cxx" "${flags[@]}" -c plugin/app/exports.cpp -o "$build/exports.o"
exports=$(x86_64-w64-mingw32-objdump -s -j .drectve "$build/exports.o" | tail -n +5 | awk '{print substr($0, 44)}' |
  tr -d '\n' | grep -o 'export:"[A-Za-z_0-9]*' | sort -u | wc -l)
echo "exported names: $exports (expected 36)"
[ "$exports" -eq 36 ] || failed=1
[ "$failed" -eq 0 ] && echo "plugin/ and platform/ compile with mingw-w64"
exit "$failed"
