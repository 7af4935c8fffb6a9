#!/usr/bin/env bash
# The Windows build, cross-compiled with Debian's mingw-w64 on Debian 12.
#
#   bash scripts/build-windows.sh [--arch x86_64|i686|both] [--no-install] [--jobs N]
#                                 [--target NAME]...
#
# Installs the cross compilers, wine and dpkg-dev when they are missing,
# fetches Debian's source packages of bzip2, gumbo-parser and cpp-httplib
# (apt-get source, through a private sources list beside them, so the
# machine's apt configuration stays as it is) into build-win-deps/, builds
# bzip2 and gumbo for each architecture there (cpp-httplib is one header),
# then configures and builds:
#   build-win64/  x86_64: the plug-in DLL, kestrix-sim.exe, nestwing.exe,
#                 sparrel-tool.exe, the servers and the test programs
#                 (GoogleTest from /usr/src/googletest); its tests run under
#                 wine64 (scripts/test-windows.sh);
#   build-win32/  i686: Sparrel.dll, the plug-in the mail client loads, with
#                 the platform layer linked in; its exports are checked to be
#                 exactly the 36 names of the exported boundary, undecorated,
#                 and its imports to be system DLLs only.
# The build-time tool msgcat is built natively into build-win-tools/.
#
# Options:
#   --arch A       build only x86_64 or only i686 (default: both)
#   --no-install   do not install missing packages (the check still runs)
#   --jobs N       parallel jobs (default: the number of processors)
#   --target NAME  build only these targets of the x86_64 build (repeatable)
# Environment: SPARREL_SOURCES_FALLBACK_SUITE (default trixie) is the suite of
# the same archive asked for a source package whose files the machine's own
# suite lacks there; CMAKE_C_COMPILER_LAUNCHER / CMAKE_CXX_COMPILER_LAUNCHER (ccache,
# /root/ccache-env.sh) are used by both builds; SPARREL_WIN_BUILD_TYPE sets the
# x86_64 build type (default Debug), SPARREL_WIN32_BUILD_TYPE the i686 one
# (default Release).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

arch=both
install=1
jobs=$(nproc)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) arch=$2; shift 2 ;;
    --no-install) install=0; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    --target) targets+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "build-windows.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$arch" in x86_64|i686|both) ;; *) echo "build-windows.sh: --arch is x86_64, i686 or both" >&2; exit 2 ;; esac

step() { printf '== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

# --- Packages -----------------------------------------------------------------
step "packages"
packages=(build-essential cmake g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine dpkg-dev googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$install" -eq 0 ]; then
    echo "build-windows.sh: missing packages: ${missing[*]}" >&2
    exit 1
  fi
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# --- Debian's sources of bzip2 and gumbo-parser ----------------------------------
deps=$root/build-win-deps
mkdir -p "$deps"

# The archive and suite of the machine's own first "deb" entry (one-line or
# deb822 format), with its signing key.
machine_archive() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" {
           i = 2; key = "";
           if ($2 ~ /^\[/) { while ($i !~ /\]$/) { if ($i ~ /signed-by=/) key = $i; i++ } if ($i ~ /signed-by=/) key = $i; i++ }
           sub(/.*signed-by=/, "", key); sub(/\]$/, "", key);
           print $i, $(i + 1), key; exit }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         {
           types = uris = suites = key = "";
           for (n = 1; n <= NF; n++) {
             if ($n ~ /^Types:/) types = $n;
             if ($n ~ /^URIs:/) { uris = $n; sub(/^URIs:[ \t]*/, "", uris); split(uris, u, " "); uris = u[1] }
             if ($n ~ /^Suites:/) { suites = $n; sub(/^Suites:[ \t]*/, "", suites); split(suites, s, " "); suites = s[1] }
             if ($n ~ /^Signed-By:/) { key = $n; sub(/^Signed-By:[ \t]*/, "", key) }
           }
           if (types ~ /[ \t]deb([ \t]|$)/ && uris != "" && suites != "") { print uris, suites, key; exit }
         }' "$f"
  done
}

# Fetches the source package NAME of SUITE into build-win-deps/src/ and unpacks
# it there (NAME-VERSION/). apt checks every file against the archive's signed
# index. Where the archive lacks a file of the package (the Debian changes or
# the description), the verified upstream tarball alone is unpacked.
fetch_sources() {
  local name=$1 suite=$2 orig
  mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get "${apt_options[@]}" source --download-only "$name/$suite") || true
  if compgen -G "$deps/src/${name}_*.dsc" >/dev/null &&
    (cd "$deps/src" && for dsc in "${name}"_*.dsc; do dpkg-source -x "$dsc" >/dev/null 2>&1; done) &&
    compgen -G "$deps/src/$name-*/" >/dev/null; then
    return 0
  fi
  orig=$(compgen -G "$deps/src/${name}_*.orig.tar.*" | head -n 1) || return 1
  echo "build-windows.sh: only the upstream sources of $name ($suite) are in the archive; building from them"
  mkdir -p "$deps/src/$name-$suite"
  tar -xf "$orig" -C "$deps/src/$name-$suite" --strip-components=1
}

# The machine's own archive and suite, plus a second suite of the same archive
# for a package whose sources the first cannot deliver.
fallback_suite=${SPARREL_SOURCES_FALLBACK_SUITE:-trixie}
get_sources() {
  local name=$1
  compgen -G "$deps/src/$name-*/" >/dev/null && return 0
  if [ ! -f "$deps/apt/updated" ]; then
    read -r uri suite key < <(machine_archive | head -n 1)
    if [ -z "${uri:-}" ]; then
      echo "build-windows.sh: no deb entry in the machine's apt sources" >&2
      exit 1
    fi
    mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/apt/parts"
    local opts=""
    [ -n "${key:-}" ] && [ -f "$key" ] && opts="[signed-by=$key] "
    printf 'deb-src %s%s %s main\ndeb-src %s%s %s main\n' "$opts" "$uri" "$suite" "$opts" "$uri" "$fallback_suite" \
      >"$deps/apt/sources.list"
    echo "$suite" >"$deps/apt/suite"
    apt-get "${apt_options[@]}" update
    touch "$deps/apt/updated"
  fi
  fetch_sources "$name" "$(cat "$deps/apt/suite")" && return 0
  fetch_sources "$name" "$fallback_suite" && return 0
  echo "build-windows.sh: the sources of $name are not in the archive" >&2
  exit 1
}
apt_options=(-q -o "Dir::Etc::SourceList=$deps/apt/sources.list" -o "Dir::Etc::SourceParts=$deps/apt/parts"
  -o "Dir::State::Lists=$deps/apt/lists" -o "Dir::Cache=$deps/apt/cache"
  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
step "sources of bzip2, gumbo-parser and cpp-httplib"
get_sources bzip2
get_sources gumbo-parser
# Debian's libcpp-httplib-dev is a compiled library's header; the sources
# hold the header-only form, which the Windows build uses.
get_sources cpp-httplib

# Builds both libraries for one architecture into build-win-deps/TRIPLE/
# (include/ and lib/), with our own compile lines: the sources' own build
# files target Unix shared libraries.
build_deps() {
  local triple=$1 prefix=$deps/$1
  local cc=("${CMAKE_C_COMPILER_LAUNCHER:-}" "$triple-gcc-posix")
  [ -n "${cc[0]}" ] || cc=("${cc[@]:1}")
  if [ -f "$prefix/lib/libbz2.a" ] && [ -f "$prefix/lib/libgumbo.a" ]; then
    return
  fi
  mkdir -p "$prefix/include" "$prefix/lib" "$prefix/obj/bzip2" "$prefix/obj/gumbo"
  local bz gumbo f objs
  bz=$(compgen -G "$deps/src/bzip2-*/" | head -n 1)
  gumbo=$(compgen -G "$deps/src/gumbo-parser-*/" | head -n 1)
  bz=${bz%/} gumbo=${gumbo%/}
  objs=()
  for f in blocksort huffman crctable randtable compress decompress bzlib; do
    "${cc[@]}" -O2 -w -D_FILE_OFFSET_BITS=64 -c "$bz/$f.c" -o "$prefix/obj/bzip2/$f.o"
    objs+=("$prefix/obj/bzip2/$f.o")
  done
  rm -f "$prefix/lib/libbz2.a"
  "$triple-ar" rcs "$prefix/lib/libbz2.a" "${objs[@]}"
  cp "$bz/bzlib.h" "$prefix/include/"
  objs=()
  for f in "$gumbo"/src/*.c; do
    "${cc[@]}" -O2 -w -std=gnu99 -I"$gumbo/src" -c "$f" -o "$prefix/obj/gumbo/$(basename "$f" .c).o"
    objs+=("$prefix/obj/gumbo/$(basename "$f" .c).o")
  done
  rm -f "$prefix/lib/libgumbo.a"
  "$triple-ar" rcs "$prefix/lib/libgumbo.a" "${objs[@]}"
  cp "$gumbo/src/gumbo.h" "$gumbo/src/tag_enum.h" "$prefix/include/"
}
httplib_header() {
  local dir
  dir=$(compgen -G "$deps/src/cpp-httplib-*/" | head -n 1)
  mkdir -p "$deps/httplib"
  cp "${dir%/}/httplib.h" "$deps/httplib/"
}

# --- msgcat for this machine ----------------------------------------------------------
step "msgcat (native)"
cmake -S tools -B build-win-tools -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win-tools -j"$jobs" --target msgcat >/dev/null
msgcat=$root/build-win-tools/msgcat
httplib_header

configure() {
  local dir=$1 toolchain=$2 triple=$3 type=$4
  shift 4
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain" -DCMAKE_BUILD_TYPE="$type" \
    -DSPARREL_WERROR=ON -DSPARREL_HOST_MSGCAT="$msgcat" -DSPARREL_WIN_DEPS="$deps/$triple" \
    -DSPARREL_HTTPLIB_INCLUDE="$deps/httplib" "$@" >/dev/null
}

# Builds one architecture (x86_64 or i686) into DIR: its bzip2 and gumbo,
# then the configure with its toolchain file and the build. The arguments
# after DIR and the build type are CMake options up to "--", then the
# targets (none: everything).
build_arch() {
  local arch=$1 dir=$2 type=$3 options=()
  shift 3
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  step "bzip2 and gumbo for $arch"
  build_deps "$arch-w64-mingw32"
  step "configure $dir"
  configure "$dir" "mingw-$arch.cmake" "$arch-w64-mingw32" "$type" "${options[@]}"
  step "build $dir${*:+ ($*)}"
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j"$jobs" --target "$@"
  else
    cmake --build "$dir" -j"$jobs"
  fi
}

status=0
if [ "$arch" != i686 ]; then
  build_arch x86_64 build-win64 "${SPARREL_WIN_BUILD_TYPE:-Debug}" -DSPARREL_BENCH=OFF -DSPARREL_TESTS=ON \
    -- "${targets[@]}"
fi

if [ "$arch" != x86_64 ]; then
  # The platform layer linked into Sparrel.dll: the mail client finds no
  # other DLL of ours beside it.
  build_arch i686 build-win32 "${SPARREL_WIN32_BUILD_TYPE:-Release}" -DSPARREL_BENCH=OFF -DSPARREL_TESTS=OFF \
    -DSPARREL_PLATFORM_STATIC=ON -- sparrel
  # The mail client finds the plug-in's entry points by their plain names:
  # exactly the names of the exported boundary, none decorated (Name@N).
  step "exports of Sparrel.dll"
  dll=build-win32/bin/PlugIns/Sparrel.dll
  expected=$(sed -n 's/^SPARREL_EXPORT [^(]* KX_CALL \([A-Za-z_0-9]*\)(.*/\1/p' plugin/app/exports.cpp | sort)
  actual=$(i686-w64-mingw32-objdump -p "$dll" |
    awk '/^\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && /^\t\[/ { print $NF; next } t && !/^\t/ { t = 0 }' | sort)
  if [ "$(echo "$expected" | wc -l)" -ne 36 ]; then
    echo "build-windows.sh: exports.cpp declares $(echo "$expected" | wc -l) exports, not 36" >&2
    status=1
  elif [ "$actual" != "$expected" ]; then
    echo "build-windows.sh: Sparrel.dll exports differ from the exported boundary:" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    status=1
  else
    echo "Sparrel.dll (i686) exports exactly the 36 names of the exported boundary, undecorated"
  fi
  # The mail client loads Sparrel.dll from its PlugIns folder, where Windows
  # finds no DLL of ours: it may need only the system's own.
  step "imports of Sparrel.dll"
  system_dlls=" kernel32 user32 gdi32 gdiplus advapi32 shell32 shlwapi ole32 oleaut32 wininet winmm version crypt32 bcrypt ws2_32 msvcrt comdlg32 comctl32 "
  imports=$(i686-w64-mingw32-objdump -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  others=$(for name in $imports; do
    base=$(echo "${name%.*}" | tr '[:upper:]' '[:lower:]')
    case "$system_dlls" in *" $base "*) ;; *) echo "$name" ;; esac
  done)
  if [ -z "$imports" ]; then
    echo "build-windows.sh: no imports found in Sparrel.dll" >&2
    status=1
  elif [ -n "$others" ]; then
    echo "build-windows.sh: Sparrel.dll (i686) needs DLLs that are not the system's:" $others >&2
    status=1
  else
    echo "Sparrel.dll (i686) imports only system DLLs:" $imports
  fi
fi
step "done"
exit "$status"
