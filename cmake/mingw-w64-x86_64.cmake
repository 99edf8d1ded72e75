# Cross-compiling for 64-bit Windows with Debian's mingw-w64, posix-threads flavour (the one whose
# C++ runtime has std::thread and std::mutex). Libraries, headers and packages are looked for only
# in the target's sysroot and in the roots given in CMAKE_FIND_ROOT_PATH (the cross build's own
# dependencies), never among the build machine's Linux libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(target x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${target}-g++-posix)
set(CMAKE_RC_COMPILER ${target}-windres)
set(CMAKE_AR ${target}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${target}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${target}-strip CACHE FILEPATH "")
# Tests run under Wine: ctest --test-dir build-windows (with a WINEPREFIX of one's own).
if(EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR wine64)
endif()

# The GCC runtime (libgcc, libstdc++, winpthread) goes into each program and DLL, so that none
# depends on DLLs of generic names that another MinGW program's copy on the PATH could stand in
# for; the GCC Runtime Library Exception allows this. A program links statically what has a
# static form (the runtime, the system's import libraries); the dependencies' DLLs it names by
# their import libraries.
# No link time in the PE header either (--no-insert-timestamp), so that the same sources link to the
# same bytes; through the toolchain file, this holds for the dependencies' DLLs too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")

# The dependencies' headers are found as the system's are on Linux: the code includes <IL/il.h>
# and <GL/freeglut.h> through targets that do not all carry their include folders. (The
# sysroot's own folder stays the compilers' built-in one: naming it again would break the C++
# headers' #include_next.)
set(sysroot /usr/${target})
foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
  if(NOT root STREQUAL sysroot)
    list(APPEND CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${root}/include)
    list(APPEND CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${root}/include)
  endif()
endforeach()
list(REMOVE_DUPLICATES CMAKE_C_STANDARD_INCLUDE_DIRECTORIES)
list(REMOVE_DUPLICATES CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES)
list(APPEND CMAKE_FIND_ROOT_PATH ${sysroot})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
