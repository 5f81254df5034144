# Every engine module is its own static library named engine_<module>, built from the sources of
# engine/<module>/ (a platform backend is engine/platform/<backend>/ -> engine_platform_<backend>).
# Engine targets see only an include root that holds engine/, so engine code cannot include game/.
set(JM_ENGINE_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/include-engine")
file(MAKE_DIRECTORY "${JM_ENGINE_INCLUDE_ROOT}")
if(NOT EXISTS "${JM_ENGINE_INCLUDE_ROOT}/engine")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/engine" "${JM_ENGINE_INCLUDE_ROOT}/engine" SYMBOLIC)
endif()

# jm_engine_module(<name> DIR <dir> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
function(jm_engine_module name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${JM_ENGINE_INCLUDE_ROOT}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${JM_ENGINE_INCLUDE_ROOT}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test executable per folder under tests/: tests/<layer>/<module>/*.cpp -> test_<layer>_<module>.
function(jm_test_folder dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/tests" "${dir}")
  string(REPLACE "/" "_" exe "test_${rel}")
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} jm_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "JM_CONTENT_DIR=${CMAKE_SOURCE_DIR}/content"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()
