# Helpers shared by every folder of the build.

set(THERMALUI_MODULE_LIBS "" CACHE INTERNAL "module folder libraries")

macro(thermalui_add_subdirs dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()

# A folder of the module (libthermalui.so): a static PIC library of the folder's *.cpp,
# linked whole into the shared module. DEPS are the other libraries it calls.
function(thermalui_module_lib name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  thermalui_platform_as_shared(deps ${A_DEPS})
  target_link_libraries(${name} PUBLIC thermalui_platform_headers ${deps})
  set(THERMALUI_MODULE_LIBS ${THERMALUI_MODULE_LIBS} ${name} CACHE INTERNAL "module folder libraries")
endfunction()

function(thermalui_module_shared_library)
  if(NOT THERMALUI_MODULE_LIBS)
    return()
  endif()
  # The folder libraries link each other (and cycles among them are allowed), so they are put
  # into the module by hand: every archive once, whole, and the platform as the shared library
  # the host and the tests share with the module.
  set(archives "")
  foreach(l ${THERMALUI_MODULE_LIBS})
    list(APPEND archives $<TARGET_FILE:${l}>)
  endforeach()
  add_library(thermalui SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  add_dependencies(thermalui ${THERMALUI_MODULE_LIBS})
  target_link_libraries(thermalui PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive
                        thermalui-platform ${CMAKE_DL_LIBS})
  # Every symbol must resolve at link time; under clang's sanitizers their runtime is linked into
  # the executable only, so the module leaves those symbols to it.
  if(NOT (THERMALUI_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(thermalui PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(thermalui PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
                        LINK_DEPENDS "${archives}")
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
# the resource table is weakly referenced by the frame, so it is linked whole for DllInitialize
# to register it.
function(thermalui_test_uses_module_data name)
  if(TARGET tu_resources)
    target_link_libraries(${name} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,tu_resources>)
    target_compile_definitions(${name} PRIVATE THERMALUI_TEST_RESOURCES=1)
  endif()
  if(TARGET thermalui-render)
    add_dependencies(${name} thermalui-render)
  endif()
endfunction()

function(thermalui_test_resources target dir symbol)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${dir}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  add_custom_command(OUTPUT ${out} COMMAND rescomp ${dir} -o ${out} --symbol ${symbol}
                     DEPENDS rescomp ${inputs} VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
