# VORLIND_SANITIZE (scripts/sanitize.sh sets it, for example "address,undefined") instruments the
# project's own code under test with those sanitizers: the platform library and the tests that
# exercise it. Everything else (the HTTPS stand-in, the build tools) is compiled exactly as in the
# main build, so ccache hands the sanitizer build those objects instead of compiling them again.
set(VORLIND_SANITIZE "" CACHE STRING "Sanitizers for the platform library and its tests (empty: none)")
function(vorlind_sanitize target)
  if(VORLIND_SANITIZE)
    # Undefined behaviour is not recovered from: it fails the test like a memory error. -O1, as
    # the sanitizers' own guides build: their checks need no more, and it compiles faster than
    # Release's -O2 (this build is never shipped).
    target_compile_options(${target} PRIVATE -fsanitize=${VORLIND_SANITIZE}
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1)
    target_link_options(${target} PRIVATE -fsanitize=${VORLIND_SANITIZE})
  endif()
endfunction()
