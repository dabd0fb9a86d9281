# The version compiled into each program and package file.
#
#   kolvane_file_version(<target> [VERSION a.b.c.d] [DESCRIPTION text])
#
# gives the file <target> builds its version block: a section ".kolvane_version" of the ELF file
# that GetFileVersionNumber and GetFileVersionStrings read from the file on disk, without loading
# it. Without VERSION the project's version is taken; missing numbers are 0.
function(kolvane_file_version target)
  cmake_parse_arguments(V "" "VERSION;DESCRIPTION" "" ${ARGN})
  set(version "${V_VERSION}")
  if(NOT version)
    set(version "${PROJECT_VERSION}")
  endif()
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  if(count GREATER 4)
    message(FATAL_ERROR "kolvane_file_version(${target}): ${version} has more than four numbers")
  endif()
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  foreach(part IN LISTS parts)
    if(NOT part MATCHES "^[0-9]+$" OR part GREATER 65535)
      message(FATAL_ERROR "kolvane_file_version(${target}): ${version} is not four numbers of 0..65535")
    endif()
  endforeach()
  list(JOIN parts "." version)
  set(description "${V_DESCRIPTION}")
  if(NOT description)
    set(description "Kolvane")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_file_version.cpp")
  file(GENERATE OUTPUT "${out}" CONTENT
"// Made by kolvane_file_version(${target}): the version block of this file.
__attribute__((used, section(\".kolvane_version\"))) static const char kolvaneFileVersionBlock[] =
    \"\\001QIVVERSIONINFO\\002\"
    \"ProductName=Kolvane\\002\"
    \"ProductVersion=${PROJECT_VERSION}\\002\"
    \"FileVersion=${version}\\002\"
    \"FileDescription=${description}\\002\"
    \"InternalName=${target}\\003\";
")
  target_sources(${target} PRIVATE "${out}")
endfunction()
