# The layers of the program and how the build holds them apart.
#
# Every folder of src/ is one shared library (kolvane_<layer>), so the program, the tests and
# every viewer package share one copy of each global (the wait manager, the post office, the
# debug-window client). A library's include root (build/include/kolvane_<layer>) holds nothing
# but a link to its own folder, and it hands that root on to whoever links it: a library sees the
# folders of exactly the layers it links, so an include of a layer it may not use does not
# compile. Which layers a layer may use is written down here, lowest first, and checked.
#
#   layer      folder of src/     may use
#   common     platform/common    -
#   oracle     platform/oracle    common
#   basis      basis              common oracle
#   meta       meta               basis and below
#   contract   shell/contract     meta and below: the package contract of the shell
#   forms      forms              contract and below
#   media      media              forms and below
#   viewers    viewers            media and below
#   topark     topark             media and below
#   shell      shell              every layer: its static-link units (QIVP_*.cpp) link the
#                                 packages into the program
#
# Viewer packages (kolvane_add_package) may use any layer but the shell, which they reach only
# through the application interface of the contract. The program (src/shell/main.cpp) stands on
# the shell.
set(KOLVANE_LAYER_USES_common)
set(KOLVANE_LAYER_USES_oracle common)
set(KOLVANE_LAYER_USES_basis common oracle)
set(KOLVANE_LAYER_USES_meta common oracle basis)
set(KOLVANE_LAYER_USES_contract common oracle basis meta)
set(KOLVANE_LAYER_USES_forms common oracle basis meta contract)
set(KOLVANE_LAYER_USES_media common oracle basis meta contract forms)
set(KOLVANE_LAYER_USES_viewers common oracle basis meta contract forms media)
set(KOLVANE_LAYER_USES_topark common oracle basis meta contract forms media)
set(KOLVANE_LAYER_USES_shell common oracle basis meta contract forms media viewers topark)
set(KOLVANE_LAYER_USES_package common oracle basis meta contract forms media viewers topark)

# Fails the configuration when LAYER may not use every layer of USES.
function(kolvane_check_uses layer)
  foreach(used ${ARGN})
    if(NOT used IN_LIST KOLVANE_LAYER_USES_${layer})
      message(FATAL_ERROR "${layer} may not use ${used} (see cmake/KolvaneLayers.cmake)")
    endif()
  endforeach()
endfunction()

# The include root of a layer: a folder holding only a link to the layer's own folder of src/.
function(kolvane_layer_root layer folder out)
  set(root ${CMAKE_BINARY_DIR}/include/kolvane_${layer})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# kolvane_layer(<layer> [USES layer...] [LINKS target...] [PRIVATE_LINKS target...]
#               [EXCLUDE pattern...])
# The library kolvane_<layer> of every .cpp, .h, .ui and .qrc of the current folder (files that
# others add just join it) but those whose names match an EXCLUDE pattern (a regular expression).
# Without any .cpp it is an empty library that others may already link. The library carries the
# program's version (kolvane_file_version), so that it is stored and upgraded with the program.
function(kolvane_layer layer)
  cmake_parse_arguments(L "" "" "USES;LINKS;PRIVATE_LINKS;EXCLUDE" ${ARGN})
  kolvane_check_uses(${layer} ${L_USES})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  kolvane_layer_root(${layer} ${folder} root)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(file ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${file}$")
  endforeach()
  set(libs)
  foreach(used ${L_USES})
    list(APPEND libs kolvane_${used})
  endforeach()
  set(name kolvane_${layer})
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h|ui|qrc)$")
  set(code ${sources})
  list(FILTER code INCLUDE REGEX "\\.cpp$")
  if(code)
    add_library(${name} SHARED ${sources})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${libs} ${L_LINKS} PRIVATE ${L_PRIVATE_LINKS})
    kolvane_file_version(${name} DESCRIPTION "Kolvane ${layer}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${libs} ${L_LINKS})
  endif()
endfunction()

# kolvane_add_package(<target> SOURCES file... [USES layer...] [VERSION version] [DESCRIPTION text]
#                     [TEST])
# A viewer package loaded at run time: a plug-in that links the contract (and the layers it
# uses) and describes itself to the host before any of its code runs. Its plug-in class carries
#   Q_PLUGIN_METADATA(IID QIV_DYNAMIC_LOAD_PACKAGE_IID FILE "QivPackage.json")
# and the file written here gives the version of the program it is built for (the program's own
# unless VERSION says otherwise); the host refuses a package of another version. The file carries
# that version (and DESCRIPTION) in its version block too (kolvane_file_version). A TEST package
# is built with the tests, the others with the program.
function(kolvane_add_package target)
  cmake_parse_arguments(P "TEST" "VERSION;DESCRIPTION" "SOURCES;USES" ${ARGN})
  kolvane_check_uses(package ${P_USES})
  if(NOT P_VERSION)
    set(P_VERSION ${PROJECT_VERSION})
  endif()
  set(libs kolvane_contract)
  foreach(used ${P_USES})
    list(APPEND libs kolvane_${used})
  endforeach()
  add_library(${target} MODULE ${P_SOURCES})
  target_link_libraries(${target} PRIVATE ${libs})
  if(P_DESCRIPTION)
    kolvane_file_version(${target} VERSION ${P_VERSION} DESCRIPTION "${P_DESCRIPTION}")
  else()
    kolvane_file_version(${target} VERSION ${P_VERSION})
  endif()
  set(description ${CMAKE_CURRENT_BINARY_DIR}/${target}_package)
  file(CONFIGURE OUTPUT ${description}/QivPackage.json
       CONTENT "{ \"version\": \"${P_VERSION}\" }\n" @ONLY)
  target_include_directories(${target} PRIVATE ${description})
  # Unique symbols would keep a package in the process after it is unloaded.
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
  if(NOT P_TEST)
    add_dependencies(program ${target})
  endif()
endfunction()
