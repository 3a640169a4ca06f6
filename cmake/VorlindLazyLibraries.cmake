# libcrypto and libzip are not linked into the application: it loads each the first time it needs
# it (platform/lazy_library.h), by the name the system's loader knows it by. On Linux that is the
# soname of the library found here; on Windows the DLL names of the usual OpenSSL 3 and libzip
# builds.

# The soname of the shared library at path, or fallback when it cannot be read.
function(vorlind_soname out path fallback)
  set(name "${fallback}")
  if(CMAKE_OBJDUMP AND EXISTS "${path}")
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${path}"
      OUTPUT_VARIABLE dump ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
      set(name "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(VORLIND_LIBCRYPTO_NAME "libcrypto-3-x64.dll")
  else()
    set(VORLIND_LIBCRYPTO_NAME "libcrypto-3.dll")
  endif()
  set(VORLIND_LIBZIP_NAME "zip.dll")
else()
  vorlind_soname(VORLIND_LIBCRYPTO_NAME "${OPENSSL_CRYPTO_LIBRARY}" "libcrypto.so.3")
  list(GET LIBZIP_LINK_LIBRARIES 0 _libzip_file)
  vorlind_soname(VORLIND_LIBZIP_NAME "${_libzip_file}" "libzip.so.4")
endif()
message(STATUS "Loaded on first use: ${VORLIND_LIBCRYPTO_NAME}, ${VORLIND_LIBZIP_NAME}")
