# 64-bit ARM (Debian arm64): 64-bit Raspberry Pi OS and Debian on a Pi 3, 4 or 5.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MURIVEX_CROSS_TRIPLET aarch64-linux-gnu)
set(MURIVEX_CROSS_DEBIAN_ARCH arm64)
set(MURIVEX_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
