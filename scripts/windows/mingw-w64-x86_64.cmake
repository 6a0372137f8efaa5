# CMake toolchain for Windows x86_64 with Debian's MinGW-w64 compilers (the -posix thread model,
# which std::thread and Qt need). Programs come from the build machine; libraries, headers and
# CMake packages only from the MinGW root and the Windows Qt prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# The Windows Qt prefix: from the cache variable, or from the environment of the scripts.
if(NOT TAVREL_QT_PREFIX AND DEFINED ENV{TAVREL_QT_PREFIX})
    set(TAVREL_QT_PREFIX "$ENV{TAVREL_QT_PREFIX}")
endif()
set(TAVREL_QT_PREFIX "${TAVREL_QT_PREFIX}" CACHE PATH "Qt for Windows install prefix")
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVREL_QT_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if(TAVREL_QT_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${TAVREL_QT_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
