# Unity builds: a target's sources compiled in batches, one translation unit per batch. Every
# translation unit of this project pays a fixed price before its own code (the precompiled
# header's pending template instantiations, nlohmann's parser among them, and the -O2 code of
# the same inline Qt, QCoro and std::function templates), so a batch of eight pays it once
# instead of eight times. The batches are files of this build folder that include the sources by
# paths relative to a folder of the include path, so that ccache finds them again from another
# clone (CMake's own unity files name the sources by absolute paths).
option(VORLIND_UNITY_BUILD "Compile the large libraries in batches of sources" ON)
set(VORLIND_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")

# vorlind_unity(target root prefix [EXCLUDE file...]): the sources below the folder root are
# included as prefix + their path below root, which the target's include path resolves (a layer
# includes "ui/..." through its view). Files named after EXCLUDE (paths below root) are compiled
# alone: they define a file-scope name another source of the target defines too.
function(vorlind_unity target root prefix)
  if(NOT VORLIND_UNITY_BUILD)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "EXCLUDE")
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_filename_component(real_root ${root} REALPATH)
  set(batch "")
  set(batches "")
  set(count 0)
  list(SORT sources)
  foreach(src ${sources})
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${source_dir}/${src})
    endif()
    get_filename_component(real_src ${src} REALPATH)
    file(RELATIVE_PATH rel ${real_root} ${real_src})
    if(rel MATCHES "^\\.\\./" OR rel IN_LIST arg_EXCLUDE)
      continue()
    endif()
    string(APPEND batch "#include \"${prefix}${rel}\"\n")
    set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR count "${count} + 1")
    if(count EQUAL VORLIND_UNITY_BATCH_SIZE)
      list(APPEND batches "${batch}")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    list(APPEND batches "${batch}")
  endif()
  set(index 0)
  get_target_property(binary_dir ${target} BINARY_DIR)
  foreach(content IN LISTS batches)
    set(file ${binary_dir}/unity/${target}_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: one batch of ${target}'s sources.\n${content}")
    target_sources(${target} PRIVATE ${file})
    # Its members are not scanned by moc again, and it reads nothing of moc's own.
    set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOGEN ON)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC warns of a type with a member of a file's own type (a coroutine's frame over a helper
      # in an anonymous namespace) once that file is included rather than compiled itself.
      set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()
