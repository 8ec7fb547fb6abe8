# suite_tests(<sub> LIBRARIES lib... [SOURCES file...] [DEPENDS target...]
#             [PREFIX text] [DISCOVERY_MODE mode] [TARGETS var])
#
# One test program <sub>_<name> per tests/<sub>/<name>.cpp ending in _test.cpp,
# linked with the LIBRARIES and GoogleTest's main, with the extra SOURCES
# (helpers of the folder), able to include from tests/ and from its own
# folder, told where the programs and the source tree are (SUITE_BIN_DIR,
# SUITE_SOURCE_DIR) and whether tolva writes .xlsx files (SUITE_XLSX_WRITER,
# 1 or 0: a test that needs the writer skips itself without it), built
# after the DEPENDS targets that exist (the programs its end-to-end tests
# run), and its tests found for CTest (names led by PREFIX). TARGETS names a variable that receives the programs, for a
# folder that gives some of them more.
function(suite_tests sub)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;DISCOVERY_MODE;TARGETS"
                        "LIBRARIES;SOURCES;DEPENDS")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(targets "")
  if(SUITE_XLSX_WRITER)
    set(xlsx_writer 1)
  else()
    set(xlsx_writer 0)
  endif()
  foreach(source IN LISTS tests)
    get_filename_component(name ${source} NAME_WE)
    set(target ${sub}_${name})
    add_executable(${target} ${source} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests
                                                 ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE SUITE_BIN_DIR="${SUITE_BIN_DIR}"
                                                 SUITE_SOURCE_DIR="${SUITE_SOURCE_DIR}"
                                                 SUITE_XLSX_WRITER=${xlsx_writer})
    foreach(dependency IN LISTS arg_DEPENDS)
      if(TARGET ${dependency})
        add_dependencies(${target} ${dependency})
      endif()
    endforeach()
    set(discovery DISCOVERY_TIMEOUT 60)
    if(arg_DISCOVERY_MODE)
      list(APPEND discovery DISCOVERY_MODE ${arg_DISCOVERY_MODE})
    endif()
    if(arg_PREFIX)
      list(APPEND discovery TEST_PREFIX ${arg_PREFIX})
    endif()
    gtest_discover_tests(${target} ${discovery})
    list(APPEND targets ${target})
  endforeach()
  if(arg_TARGETS)
    set(${arg_TARGETS} ${targets} PARENT_SCOPE)
  endif()
endfunction()
