#!/bin/sh
# Installs the built library into a scratch prefix and builds a small
# consumer against it twice: with pkg-config and with find_package(libvek),
# once in C and once in C++ through libvek.hpp.
set -eu
build=$1
consumer=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

test -f "$prefix/include/libvek/libvek.h"
test -f "$prefix/include/libvek/libvek.hpp"
libdir=$(ls -d "$prefix"/lib*/ | head -n 1)
test -L "${libdir}libvek.so"
test -L "${libdir}libvek.so.2"

# pkg-config
PKG_CONFIG_PATH=${libdir}pkgconfig
export PKG_CONFIG_PATH
cc -std=c99 -Wall -Werror -o "$work/consumer_pc" "$consumer/consumer.c" $(pkg-config --cflags --libs libvek)
LD_LIBRARY_PATH=$libdir "$work/consumer_pc"
c++ -std=c++20 -Wall -Wextra -Werror -pedantic -o "$work/consumer_cxx_pc" "$consumer/consumer.cpp" \
  $(pkg-config --cflags --libs libvek)
LD_LIBRARY_PATH=$libdir "$work/consumer_cxx_pc"

# find_package
cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log"
cmake --build "$work/cmake-build" >"$work/build.log"
LD_LIBRARY_PATH=$libdir "$work/cmake-build/consumer"
LD_LIBRARY_PATH=$libdir "$work/cmake-build/consumer_cxx"
echo "install test passed"
