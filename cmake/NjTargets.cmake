# Shared compile flags and the small helpers every folder uses to declare its library and tests.
#
# Amount arithmetic must follow the float/double rule to the bit: no fused multiply-add, no
# machine-specific code generation (never -march=native), SSE arithmetic on x86-64.
set(NJ_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
# GCC 12 at -O3 reports overlapping copies inside std::string concatenation that cannot happen
# (a known false positive of its -Wrestrict); it stays a warning there instead of an error.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND NJ_WARNINGS -Wno-error=restrict)
endif()
set(NJ_FP_FLAGS -ffp-contract=off -fno-fast-math)
# Every function and object in a section of its own, so that the programs' links drop what nothing
# calls (nj_program_link_flags): a smaller executable maps and faults in fewer pages at start.
set(NJ_SECTION_FLAGS -ffunction-sections -fdata-sections)

function(nj_apply_flags target)
  target_compile_options(${target} PRIVATE ${NJ_WARNINGS} ${NJ_FP_FLAGS} ${NJ_SECTION_FLAGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(NJ91_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# nj_program_link_flags(<target>): the link of an installed program drops unused sections. The
# program itself also lays out together, at the head of its code, the functions that a start and an
# everyday session run (cmake/nj91-hot.ld, written by scripts/hot_text.py): the kernel maps code in
# 64 KB windows around each page touched, so a session's code spread over the whole executable
# would make nearly all of it resident. The list only orders code; it never adds or drops any.
function(nj_program_link_flags target)
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  if(target STREQUAL "nj91" AND NOT NJ91_SANITIZE AND NOT NJ91_FUZZ)
    set(layout ${PROJECT_SOURCE_DIR}/cmake/nj91-hot.ld)
    target_link_options(${target} PRIVATE -Wl,-T,${layout})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${layout})
  endif()
endfunction()

# nj_library(<name> SOURCES ... [DEPS ...]) declares the static library of one folder. DEPS are
# the libraries of the layers below it (docs/architecture.md); a library never names one above.
function(nj_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  nj_apply_flags(${name})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# nj_tests(<name> SOURCES ... [DEPS ...]) declares one GoogleTest executable registered with ctest.
function(nj_tests name)
  if(NOT NJ91_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${A_SOURCES})
  nj_apply_flags(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "NJ91_TEST_SOURCE=${PROJECT_SOURCE_DIR}")
endfunction()

# nj_folder(<folder> [DEPS ...]) is the usual form of a subsystem folder: every *.cpp of the folder
# except the *_test.cpp files (and the program's main.cpp) makes the library nj_<folder>; the
# *_test.cpp files make the test program <folder>_tests, linked with the library (and so with the
# layers below it) and TEST_DEPS.
function(nj_folder folder)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  if(tests)
    list(REMOVE_ITEM srcs ${tests})
  endif()
  if(srcs)
    nj_library(nj_${folder} SOURCES ${srcs} DEPS ${A_DEPS})
  else()
    add_library(nj_${folder} INTERFACE)
    if(A_DEPS)
      target_link_libraries(nj_${folder} INTERFACE ${A_DEPS})
    endif()
  endif()
  if(tests)
    nj_tests(${folder}_tests SOURCES ${tests} DEPS nj_${folder} ${A_TEST_DEPS})
  endif()
endfunction()
