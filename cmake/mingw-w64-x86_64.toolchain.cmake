# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, so std::thread
# and std::mutex work). Everything links statically: the .exe files run under Wine or on a
# bare Windows machine without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVOK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVOK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVOK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVOK_MINGW_TRIPLET}-windres)

# The libraries built by scripts/build-windows-deps.sh live outside the clone.
if(NOT TARVOK_WINDEPS)
  if(DEFINED ENV{TARVOK_WINDEPS})
    set(TARVOK_WINDEPS "$ENV{TARVOK_WINDEPS}")
  else()
    set(TARVOK_WINDEPS "$ENV{HOME}/.cache/tarvok/mingw-deps")
  endif()
endif()
set(TARVOK_WINDEPS "${TARVOK_WINDEPS}" CACHE PATH "Prefix of the static Windows libraries")
# try_compile runs a fresh project that must see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVOK_WINDEPS)

set(CMAKE_FIND_ROOT_PATH "${TARVOK_WINDEPS}" /usr/${TARVOK_MINGW_TRIPLET})
# Qt for Windows (scripts/build-windows-qt.sh) beside them, with this machine's own Qt tools (moc,
# rcc, uic of qt6-base-dev-tools) run at build time.
list(APPEND CMAKE_PREFIX_PATH "${TARVOK_WINDEPS}/qt6")
set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build machine's Qt tools")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake
    CACHE PATH "CMake files of the build machine's Qt")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Debian ships zlib's import library libz.dll.a beside libz.a; the program must not need the DLL.
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config sees only the Windows prefixes, never the build machine's .pc files.
set(ENV{PKG_CONFIG_LIBDIR}
    "${TARVOK_WINDEPS}/lib/pkgconfig:/usr/${TARVOK_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
