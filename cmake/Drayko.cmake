# House build rules shared by every target.
option(DRAYKO_SANITIZE "Build test executables and the stand-in server with address and undefined-behaviour sanitizers" OFF)

# Warnings stop our own test and CI builds. A user's or packager's build keeps going: another
# compiler or optimisation level warns about new things, often inside the standard library.
option(DRAYKO_WERROR "Treat compiler warnings as errors" OFF)

function(drayko_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(DRAYKO_WERROR)
    # GCC 12 at -O2 reports "may be used uninitialized" inside libstdc++'s std::function and
    # std::regex, more so with sanitizer instrumentation; it stays a warning, never a stop.
    target_compile_options(${target} PRIVATE -Werror -Wno-error=maybe-uninitialized)
  endif()
endfunction()

# Sanitizers go on executables that run on their own (tests, the server). The client and its
# web-process extension stay uninstrumented: WebKit loads the extension into its own process,
# which does not carry the sanitizer runtime.
function(drayko_sanitize target)
  if(DRAYKO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Debian's hardening flags on everything we build (stack protector, _FORTIFY_SOURCE, format
# checks, read-only relocations bound at start), as dpkg-buildflags gives them with every
# hardening feature on; its optimisation and debug flags are left to the build type.
# _FORTIFY_SOURCE needs an optimising build, so a Debug build goes without it.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  function(drayko_buildflags var name)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${name}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g|-O.*|-ffile-prefix-map=.*)$")
    set(${var} ${flags} PARENT_SCOPE)
  endfunction()
  drayko_buildflags(hardening_cppflags CPPFLAGS)
  drayko_buildflags(hardening_cxxflags CXXFLAGS)
  drayko_buildflags(hardening_ldflags LDFLAGS)
  add_compile_options(${hardening_cxxflags} "$<$<NOT:$<CONFIG:Debug>>:${hardening_cppflags}>")
  add_link_options(${hardening_ldflags})
endif()
