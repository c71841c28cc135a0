# Helpers shared by every folder of the build.

set(THERMALUI_MODULE_LIBS "" CACHE INTERNAL "module folder libraries")

# A folder of the module (libthermalui.so): a static PIC library of the folder's *.cpp. DEPS are
# the libraries it calls, all of them in lower layers (platform -> records -> store -> readers ->
# forms -> devmode -> entry -> plumbing -> dialogs -> sheets): a call that goes up a layer has no
# library to resolve in, and the folder's layer check fails to link.
function(thermalui_module_lib name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  # Only what the exports map names leaves the module: everything else is hidden from the start.
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  thermalui_platform_as_shared(deps ${A_DEPS})
  target_link_libraries(${name} PUBLIC thermalui_platform_headers ${deps})
  thermalui_layer_check(${name} ${deps})
  set(THERMALUI_MODULE_LIBS ${THERMALUI_MODULE_LIBS} ${name} CACHE INTERNAL "module folder libraries")
endfunction()

# The layer check of a module folder: every object of the folder linked, with --no-undefined,
# against the folder's declared DEPS only (the libraries below it). A call into a higher layer, or
# into a library the folder does not declare, fails this link. Nothing uses the result.
function(thermalui_layer_check name)
  if(THERMALUI_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()  # clang's sanitizer runtime is linked into executables only
  endif()
  add_library(${name}_layer_check SHARED $<TARGET_OBJECTS:${name}>)
  target_link_libraries(${name}_layer_check PRIVATE ${ARGN})
  target_link_options(${name}_layer_check PRIVATE -Wl,--no-undefined)
  set_target_properties(${name}_layer_check PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-check)
endfunction()

# The symbols the module is built from: its exports (src/entry/exports.map) and the compiled
# resources that the frame refers to weakly.
function(thermalui_module_exports out)
  # one name a line, "    Name;", between the version script's braces
  file(STRINGS ${CMAKE_SOURCE_DIR}/src/entry/exports.map lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*;[ \t]*$")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" names "${lines}")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(thermalui_module_shared_library)
  # The top layer (the sheets) brings every folder below it in layer order; the linker takes from
  # them what the exports reach, and the version script keeps every other symbol local. The
  # platform is the shared library the host and the tests share with the module.
  thermalui_module_exports(exports)
  add_library(thermalui SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  foreach(e ${exports} ThermaluiResources)
    target_link_options(thermalui PRIVATE -Wl,--undefined=${e})
  endforeach()
  target_link_options(thermalui PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/entry/exports.map)
  target_link_libraries(thermalui PRIVATE tu_sheets tu_resources thermalui-platform ${CMAKE_DL_LIBS})
  set_property(TARGET thermalui APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/entry/exports.map)
  # Every symbol must resolve at link time; under clang's sanitizers their runtime is linked into
  # the executable only, so the module leaves those symbols to it.
  if(NOT (THERMALUI_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(thermalui PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(thermalui PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endfunction()

# Links the module's compiled resources into `target`: the frame refers to them weakly, so they
# are named for the linker to take them.
function(thermalui_link_module_resources target)
  target_link_libraries(${target} PRIVATE tu_resources)
  target_link_options(${target} PRIVATE -Wl,--undefined=ThermaluiResources)
endfunction()

# Everything of the platform that the module and the tests of the module use comes from the one
# shared libthermalui-platform.so, so that the host, the module and the tests share one spooler,
# one window manager and one last error. The platform's parts are static libraries only for the
# platform's own tests; a list naming them gets the shared library in their place.
function(thermalui_platform_as_shared out)
  set(result "")
  set(replaced OFF)
  foreach(l ${ARGN})
    if(l MATCHES "^thermalui_platform_(core|spooler|ui)$")
      set(replaced ON)
    else()
      list(APPEND result ${l})
    endif()
  endforeach()
  if(replaced)
    list(APPEND result thermalui-platform)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A GoogleTest binary from the *.cpp of the calling folder, registered with CTest.
function(thermalui_test name)
  cmake_parse_arguments(A "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  set(libs ${A_LIBS})
  if(libs MATCHES "(^|;)tu_")
    thermalui_platform_as_shared(libs ${libs})   # tests of the module share the platform .so
  endif()
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    THERMALUI_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    THERMALUI_BINARY_DIR="${CMAKE_BINARY_DIR}"
    THERMALUI_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(A_LABELS)
    # "tsan": the threaded tests that also run under ThreadSanitizer
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# Compiles a folder of fixture resources into a test binary, found through the function symbol.
# A test of module code that needs the module's own resources and the sample rendering driver:
# the resource table is weakly referenced by the frame, so it is named for the linker to take it
# and for DllInitialize to register it.
function(thermalui_test_uses_module_data name)
  thermalui_link_module_resources(${name})
  target_compile_definitions(${name} PRIVATE THERMALUI_TEST_RESOURCES=1)
  add_dependencies(${name} thermalui-render)
endfunction()

function(thermalui_test_resources target dir symbol)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${dir}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  add_custom_command(OUTPUT ${out} COMMAND rescomp ${dir} -o ${out} --symbol ${symbol}
                     DEPENDS rescomp ${inputs} VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
