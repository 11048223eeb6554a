# Cross-building for another Debian architecture with Debian's own cross
# toolchain (crossbuild-essential-<arch>) and the multiarch -dev packages of
# the libraries (libtelnet-dev:<arch> and the like, beside the build
# machine's own). The toolchain file of an architecture names it and its
# triplet, then includes this file.
#
# Headers and libraries of the target live in the multiarch directories
# (/usr/include/<triplet>, /usr/lib/<triplet>), so no sysroot is given:
# CMake's search takes CMAKE_LIBRARY_ARCHITECTURE's directories, and
# pkg-config reads only the target's .pc files. Programs of the build machine
# (gzip, cpack, dpkg-deb) are found and run as they are.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${MURIVEX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MURIVEX_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${MURIVEX_CROSS_TRIPLET})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${MURIVEX_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The package's architecture, for CPack's control file and for
# dpkg-shlibdeps, which takes the target's libraries only when told it.
set(MURIVEX_DEBIAN_ARCH ${MURIVEX_CROSS_DEBIAN_ARCH})

# The target's programs run under Debian's qemu-user, started by hand, as
# binfmt_misc may not be registered on the machine (a container, a CI runner);
# ctest and gtest_discover_tests run each test program through it. They load
# the target's own C library, libc6:<arch> from the multiarch directories (the
# library a Pi runs), not the cross toolchain's copy under /usr/<triplet>: with
# that one (-L /usr/<triplet>) a child forked under qemu 7.2 hangs (arm64) or
# dies of SIGSEGV (armhf) before it can exec.
find_program(MURIVEX_QEMU ${MURIVEX_CROSS_QEMU})
if(MURIVEX_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MURIVEX_QEMU})
endif()
