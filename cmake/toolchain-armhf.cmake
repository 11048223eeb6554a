# 32-bit ARM with hardware floating point (Debian armhf): 32-bit Raspberry Pi
# OS. A 32-bit long and pointer, and an unsigned char.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(MURIVEX_CROSS_TRIPLET arm-linux-gnueabihf)
set(MURIVEX_CROSS_DEBIAN_ARCH armhf)
set(MURIVEX_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# GCC's notes that the passing of some arguments changed in GCC 7.1 concern
# only code mixed with objects of older compilers, which no build here is.
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
