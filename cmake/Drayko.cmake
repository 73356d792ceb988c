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
