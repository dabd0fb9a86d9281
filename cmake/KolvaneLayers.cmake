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
#   contract   contract           meta and below: the package contract of the shell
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

# Records a library of the program for the structure check (tools/check_structure.py):
# its kind (core, widgets, package, program), its layer and folder of src/, and its sources.
function(kolvane_record_library name kind layer folder)
  set_property(GLOBAL APPEND PROPERTY KOLVANE_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY KOLVANE_LIBRARY_${name} "${kind}|${layer}|${folder}|${ARGN}")
endfunction()

# One library of a layer: SHARED with its sources, or an INTERFACE library without any .cpp.
function(kolvane_layer_library name description root sources links private_links)
  set(code ${sources})
  list(FILTER code INCLUDE REGEX "\\.cpp$")
  if(code)
    add_library(${name} SHARED ${sources})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${links} PRIVATE ${private_links})
    kolvane_file_version(${name} DESCRIPTION "${description}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${links})
  endif()
endfunction()

# kolvane_layer(<layer> [USES layer...] [LINKS target...] [PRIVATE_LINKS target...]
#               [EXCLUDE pattern...] [WIDGETS_LINKS target...] [WIDGETS_PRIVATE_LINKS target...])
# Two libraries of the .cpp, .h, .ui and .qrc of the current folder but those whose names match
# an EXCLUDE pattern (a regular expression); the folder a file lies in says which library it joins:
# - kolvane_<layer>, the core: the files of the folder itself. It links the cores of the layers of
#   USES, and LINKS: Qt Core, Qt Gui where it needs images, never Qt Widgets.
# - kolvane_<layer>_widgets: the files of its folder widgets/ (a unit's .h, .cpp and .ui lie
#   together), over the core, the widgets libraries of the layers of USES, Qt Widgets and
#   WIDGETS_LINKS.
# Without any .cpp a library is an empty one that others may already link. Each carries the
# program's version (kolvane_file_version), so that it is stored and upgraded with the program.
function(kolvane_layer layer)
  cmake_parse_arguments(L "" ""
    "USES;LINKS;PRIVATE_LINKS;EXCLUDE;WIDGETS_LINKS;WIDGETS_PRIVATE_LINKS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${layer}: unknown arguments ${L_UNPARSED_ARGUMENTS} (a widgets unit lies in widgets/)")
  endif()
  kolvane_check_uses(${layer} ${L_USES})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  kolvane_layer_root(${layer} ${folder} root)
  set(core_patterns)
  set(widget_patterns)
  foreach(ext cpp h ui qrc)
    list(APPEND core_patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.${ext})
    list(APPEND widget_patterns ${CMAKE_CURRENT_SOURCE_DIR}/widgets/*.${ext})
  endforeach()
  file(GLOB core_sources CONFIGURE_DEPENDS ${core_patterns})
  file(GLOB widget_sources CONFIGURE_DEPENDS ${widget_patterns})
  foreach(file ${L_EXCLUDE})
    list(FILTER core_sources EXCLUDE REGEX "/${file}$")
    list(FILTER widget_sources EXCLUDE REGEX "/${file}$")
  endforeach()
  set(core_libs)
  set(widget_libs kolvane_${layer})
  foreach(used ${L_USES})
    list(APPEND core_libs kolvane_${used})
    list(APPEND widget_libs kolvane_${used}_widgets)
  endforeach()
  kolvane_layer_library(kolvane_${layer} "Kolvane ${layer}" ${root} "${core_sources}"
    "${core_libs};${L_LINKS}" "${L_PRIVATE_LINKS}")
  kolvane_layer_library(kolvane_${layer}_widgets "Kolvane ${layer}, vinduer" ${root} "${widget_sources}"
    "${widget_libs};Qt6::Widgets;${L_WIDGETS_LINKS}" "${L_WIDGETS_PRIVATE_LINKS}")
  kolvane_record_library(kolvane_${layer} core ${layer} ${folder} ${core_sources})
  kolvane_record_library(kolvane_${layer}_widgets widgets ${layer} ${folder} ${widget_sources})
endfunction()

# kolvane_add_package(<target> SOURCES file... [USES layer...] [VERSION version] [DESCRIPTION text]
#                     [TEST] [BARE])
# A viewer package loaded at run time: a plug-in over the widgets libraries of the contract, the
# viewers and the layers it uses, which describes itself to the host before any of its code runs.
# The package template of the viewers (src/viewers/widgets/QIV_ViewerPackagePlugin.cpp) gives it its
# plug-in class, with
#   Q_PLUGIN_METADATA(IID QIV_DYNAMIC_LOAD_PACKAGE_IID FILE "QivPackage.json")
# and its two entry points over the unit the package defines (QivPackageUnit, see
# src/viewers/widgets/QIV_ViewerPackage.h); a BARE package writes its own plug-in class instead. The file
# written here gives the version of the program it is built for (the program's own unless VERSION
# says otherwise); the host refuses a package of another version. The file carries that version
# (and DESCRIPTION) in its version block too (kolvane_file_version). A TEST package is built with
# the tests, the others with the program.
function(kolvane_add_package target)
  cmake_parse_arguments(P "TEST;BARE" "VERSION;DESCRIPTION" "SOURCES;USES" ${ARGN})
  kolvane_check_uses(package ${P_USES})
  if(NOT P_VERSION)
    set(P_VERSION ${PROJECT_VERSION})
  endif()
  set(libs kolvane_contract_widgets kolvane_viewers_widgets)
  foreach(used ${P_USES})
    list(APPEND libs kolvane_${used}_widgets)
  endforeach()
  set(sources ${P_SOURCES})
  if(NOT P_BARE)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/src/viewers/widgets/QIV_ViewerPackagePlugin.cpp)
  endif()
  add_library(${target} MODULE ${sources})
  target_link_libraries(${target} PRIVATE ${libs})
  kolvane_record_library(${target} package package "" ${sources})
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

# Writes the description of the program's libraries (build/kolvane_structure.json) that the
# structure test checks (tools/check_structure.py): the layer table, and each library's kind,
# layer, folder, sources and direct links. Called once, after every folder has been added.
function(kolvane_write_structure)
  set(layers common oracle basis meta contract forms media viewers topark shell package)
  set(uses "")
  foreach(layer ${layers})
    set(names "")
    foreach(used ${KOLVANE_LAYER_USES_${layer}})
      string(APPEND names "\"${used}\",")
    endforeach()
    string(REGEX REPLACE ",$" "" names "${names}")
    string(APPEND uses "\"${layer}\": [${names}],")
  endforeach()
  string(REGEX REPLACE ",$" "" uses "${uses}")
  get_property(libraries GLOBAL PROPERTY KOLVANE_LIBRARIES)
  set(entries "")
  foreach(lib ${libraries})
    get_property(record GLOBAL PROPERTY KOLVANE_LIBRARY_${lib})
    string(REPLACE "|" ";" record "${record}")
    list(POP_FRONT record kind layer folder)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${lib} LINK_LIBRARIES)
    endif()
    set(quoted_links "")
    foreach(link ${links})
      if(link AND NOT link MATCHES "^\\$<")
        string(APPEND quoted_links "\"${link}\",")
      endif()
    endforeach()
    string(REGEX REPLACE ",$" "" quoted_links "${quoted_links}")
    set(quoted_sources "")
    foreach(source ${record})
      string(APPEND quoted_sources "\"${source}\",")
    endforeach()
    string(REGEX REPLACE ",$" "" quoted_sources "${quoted_sources}")
    string(APPEND entries "  {\"name\": \"${lib}\", \"kind\": \"${kind}\", \"layer\": \"${layer}\", \"folder\": \"${folder}\",\n"
                          "   \"links\": [${quoted_links}],\n   \"sources\": [${quoted_sources}]},\n")
  endforeach()
  string(REGEX REPLACE ",\n$" "\n" entries "${entries}")
  get_target_property(qt_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  set(widget_dirs "")
  foreach(dir ${qt_dirs})
    if(dir MATCHES "/QtWidgets$")
      string(APPEND widget_dirs "\"${dir}\",")
    endif()
  endforeach()
  string(REGEX REPLACE ",$" "" widget_dirs "${widget_dirs}")
  file(WRITE ${CMAKE_BINARY_DIR}/kolvane_structure.json
       "{\"source_dir\": \"${CMAKE_SOURCE_DIR}/src\",\n \"qt_widgets_dirs\": [${widget_dirs}],\n"
       " \"uses\": {${uses}},\n \"libraries\": [\n${entries}]}\n")
endfunction()
