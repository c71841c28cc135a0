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
  target_link_libraries(${name} PUBLIC thermalui_platform_headers ${A_DEPS})
  set(THERMALUI_MODULE_LIBS ${THERMALUI_MODULE_LIBS} ${name} CACHE INTERNAL "module folder libraries")
endfunction()

function(thermalui_module_shared_library)
  if(NOT THERMALUI_MODULE_LIBS)
    return()
  endif()
  add_library(thermalui SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  foreach(l ${THERMALUI_MODULE_LIBS})
    target_link_libraries(thermalui PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,${l}>)
    # module folders also link each other through DEPS: whole archive wins for all of them
    set_property(TARGET thermalui PROPERTY LINK_LIBRARY_OVERRIDE_${l} WHOLE_ARCHIVE)
  endforeach()
  target_link_libraries(thermalui PRIVATE thermalui-platform)
  set_target_properties(thermalui PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endfunction()

# A GoogleTest binary from the *.cpp of the calling folder, registered with CTest.
function(thermalui_test name)
  cmake_parse_arguments(A "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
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
