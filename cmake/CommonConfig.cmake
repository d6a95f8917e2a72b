# One interface target that every target of the project links: language level,
# warnings and the Qt strictness switches.
add_library(sarkova_common INTERFACE)
target_compile_features(sarkova_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
# Warnings by compiler: GCC's and Clang's switches only for those.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(sarkova_common INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
elseif(MSVC)
  target_compile_options(sarkova_common INTERFACE /W4 /permissive- /utf-8 /Zc:__cplusplus)
endif()
# How a target takes a definition back off the command line (tests do so for
# QT_NO_CAST_FROM_ASCII).
if(MSVC)
  set(SARKOVA_UNDEFINE /U)
else()
  set(SARKOVA_UNDEFINE -U)
endif()

# The one place that chooses the files with a system's specifics: a target
# with some lists `<name>_${SARKOVA_PLATFORM}.cpp`. "posix" is Debian's (and
# any POSIX system's); "null" builds plain fallbacks with no system calls.
# Windows has no files of its own (docs/architecture.md, adding a platform).
if(UNIX)
  set(SARKOVA_PLATFORM posix)
else()
  set(SARKOVA_PLATFORM null)
endif()
target_compile_definitions(sarkova_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# A build for finding memory and undefined-behaviour faults: every target of
# the project (programs, tests, their libraries) is compiled and linked with
# AddressSanitizer and UndefinedBehaviorSanitizer (with the check of
# floating-point to integer conversions, which GCC leaves out of "undefined"),
# and the first fault ends the program. -O1 keeps reports precise and the
# build short.
option(SARKOVA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(SARKOVA_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "SARKOVA_SANITIZE needs GCC or Clang")
  endif()
  set(SARKOVA_SANITIZE_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  target_compile_options(sarkova_common INTERFACE ${SARKOVA_SANITIZE_FLAGS} -O1)
  target_link_options(sarkova_common INTERFACE ${SARKOVA_SANITIZE_FLAGS})
endif()

# The sanitizers' settings for every test of a directory, those added later
# included: call it at the top of the directory's CMakeLists.txt. Leaks of
# third-party libraries are suppressed by tests/sanitizers/lsan.supp, which
# names their frames only. A test with the property SARKOVA_FULL_MALLOC_STACKS
# records whole allocation stacks (slower): for a library's leak whose own
# frames have no frame pointers and no module left at the leak check.
# intercept_tls_get_addr=0: the runtime of GCC 12 and 13 takes a dynamic TLS
# block that happens to begin 16 bytes into a page for one with the header of
# glibc before 2.25, and records the two words before it as the block's place
# and size; LeakSanitizer's tracer then reads that "block" at the exit and
# crashes ("Tracer caught signal 11", "DTLS 14 at 0x000000000735-…"), in every
# run of a build where the addresses fall so. Without the interception the
# blocks are still found: glibc allocates them with malloc, and the thread's
# own TLS points to them.
function(sarkova_sanitizer_environment)
  if(SARKOVA_SANITIZE)
    cmake_language(DEFER CALL _sarkova_sanitizer_environment)
  endif()
endfunction()
function(_sarkova_sanitizer_environment)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_property(full TEST ${test} PROPERTY SARKOVA_FULL_MALLOC_STACKS)
    set(unwind "")
    if(full)
      set(unwind ":fast_unwind_on_malloc=0")
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_init_order=1:intercept_tls_get_addr=0${unwind}"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endforeach()
endfunction()
