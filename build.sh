#!/usr/bin/env bash
# Sets the project up on a Debian machine and runs it.
#   ./build.sh run    install what is missing, build, start the game
#   ./build.sh test   install what is missing, build with sanitizers (clang), build the fuzz targets, run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libpng-dev
  libjpeg62-turbo-dev libvorbisidec-dev libvorbis-dev libopenmpt-dev libmpg123-dev libopenjp2-7-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libdw-dev libpixman-1-dev fonts-dejavu-core
  fonts-liberation2 clang libclang-rt-14-dev xvfb xdotool python3)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing Debian packages. Run as root:"
    echo "  apt-get update && apt-get install -y ${missing[*]}"
    exit 1
  fi
}

jobs=$(nproc)

# Drops a build folder's CMake cache when another compiler than clang set it up.
fresh_if_not_clang() {
  local cache="$1/CMakeCache.txt"
  if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; then
    rm -rf "$cache" "$1/CMakeFiles"
  fi
}

case "${1:-}" in
  run)
    install_missing
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMO_TESTS=OFF
    cmake --build build/release -j "$jobs"
    if [ -x build/release/bin/vexilorb ]; then
      exec build/release/bin/vexilorb "${@:2}"
    fi
    echo "Built the framework; the game program is not there yet."
    ;;
  test)
    install_missing
    # The sanitizer build uses clang while the Release build keeps the system's default compiler, so that
    # every change compiles with both. A build folder set up with another compiler starts afresh.
    fresh_if_not_clang build/test
    cmake -S . -B build/test -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DLUMO_SANITIZE=ON -DLUMO_TESTS=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1 -gz -pipe"
    cmake --build build/test -j "$jobs"
    # The fuzz targets are built, not run, so that their build cannot break unseen; without optimisation
    # or debug information, as nothing here runs them.
    fresh_if_not_clang build/fuzz-check
    cmake -S . -B build/fuzz-check -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DLUMO_FUZZ=ON -DLUMO_FUZZ_LINK_CHECK=ON -DLUMO_TESTS=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0 -pipe"
    cmake --build build/fuzz-check -j "$jobs" --target fuzz_targets
    cd build/test
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest -j "$jobs" --output-on-failure --timeout 300
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
