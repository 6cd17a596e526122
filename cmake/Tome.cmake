# Helpers shared by every folder of the build.

function(tome_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
  # In a batched compile every source is an included file, for which gcc
  # warns about each class deriving from a file-local one (a test on a
  # local fixture); that warning is meant for headers.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# How long a test may run before ctest stops it: a sanitizer build runs
# several times slower, the stand-alone e-book tests (which pack, unpack
# and start the reading program) most of all.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(TOME_TEST_TIMEOUT 900)
else()
  set(TOME_TEST_TIMEOUT 300)
endif()

# tome_library(<name> SOURCES ... [DEPS ...])
# One static library per folder.
function(tome_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tome_warnings(${name})
endfunction()

# tome_test(<name> SOURCES ... DEPS ...)
# One test executable per library; every test runs offscreen with a
# private settings folder and the test data folder (the shared test main
# sets them up).
function(tome_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tome_testmain GTest::gtest GTest::gmock)
  tome_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${TOME_TEST_TIMEOUT})
endfunction()

# tome_bench(<name> SOURCES ... DEPS ...)
function(tome_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  tome_warnings(${name})
endfunction()

# tome_folder_library(<name> [DEPS ...])
# The library of one source folder: every .cpp below it (sub-folders that
# hold a CMakeLists.txt of their own excepted).
function(tome_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  set(has_cpp FALSE)
  foreach(s ${srcs})
    if(s MATCHES "\\.(cpp|c)$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    list(APPEND srcs ${stub})
  endif()
  tome_library(${name} SOURCES ${srcs} DEPS ${ARG_DEPS})
endfunction()

# tome_folder_test(<name> DEPS ...): the test executable of one test folder.
function(tome_folder_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(srcs)
    tome_test(${name} SOURCES ${srcs} DEPS ${ARG_DEPS})
  endif()
endfunction()
