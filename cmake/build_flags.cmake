# The compiler and linker flags of every target: warnings, the sanitizers,
# hardening, and the source paths that the objects may record.

add_compile_options(-Wall -Wextra -Wpedantic)
if(PREFSCAN_WERROR)
  add_compile_options(-Werror)
endif()

if(PREFSCAN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # GCC's flow analysis under the sanitizers reports uninitialised values
  # inside the standard library's regex that are not there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()

# What Debian's dpkg-buildflags gives a package built with hardening=+all:
# checked variants of the C library's copying and formatting calls, a stack
# protector, probes that keep the stack from jumping over its guard page, a
# position-independent program, and the relocations made read-only once
# resolved, all of them at start. The checked calls need optimisation, and
# the sanitizers check the same things their own way. Every object is
# compiled for a position-independent executable, the static libraries' as
# well, since they only ever go into executables: CMake's
# POSITION_INDEPENDENT_CODE would compile those for a shared library
# (-fPIC), whose calls between functions cost 7% more instructions per
# block. Under callgrind the stack protector costs 6 instructions per block
# (under 1%) and the other flags none; bench/run.sh's timings show no
# difference beyond their noise.
if(PREFSCAN_HARDENING)
  add_compile_options(-fPIE -fstack-protector-strong -fstack-clash-protection)
  if(NOT PREFSCAN_SANITIZE)
    # A compiler that defines _FORTIFY_SOURCE itself would warn of the
    # second definition.
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                        $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(-pie LINKER:-z,relro LINKER:-z,now)
endif()

# The program's objects name the source directory nowhere, so the same
# sources build the same program wherever they are checked out. Its own
# file names (std::source_location, which the fatal report shows without
# their directory) become relative to the source directory in every build.
# The debugging information keeps its paths in the builds that have it,
# where a debugger looks for the sources by them, and loses them in the
# others (the release build that the package is made from). The tests keep
# their full paths, which their failure messages show.
set(PREFSCAN_PATH_MAP_OPTIONS
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=
    $<$<NOT:$<CONFIG:Debug,RelWithDebInfo>>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>)
