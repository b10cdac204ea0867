# tunedeck_add_tree(dir): adds dir when it holds a CMakeLists.txt, otherwise walks its sub-folders.
function(tunedeck_add_tree dir)
  set(full ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(NOT IS_DIRECTORY ${full})
    return()
  endif()
  if(EXISTS ${full}/CMakeLists.txt)
    add_subdirectory(${full} ${CMAKE_CURRENT_BINARY_DIR}/${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${full}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child})
      tunedeck_add_tree(${child})
    endif()
  endforeach()
endfunction()

# tunedeck_test(name SOURCES ... LIBS ... [LABELS ...] [TIMEOUT seconds] [RESOURCE_LOCK name])
# One GoogleTest program; every test in it becomes a CTest entry. Label "threads" marks tests that also run under
# ThreadSanitizer; their programs are gathered in the target `thread_tests`, which is all the tsan preset builds.
# Every test has a time limit: the test presets give one to all; TIMEOUT names a longer one for the program's tests
# that need it (real-time play, many renders), so that a hang still ends as one named failure. Tests that hold the
# same RESOURCE_LOCK run one at a time (windows that click into the shared display, or count what it sends them).
# TUNEDECK_TEST_COMPILE_OPTIONS are given to a test program's own units only, not to the libraries it tests: the
# sanitizer presets compile test code unoptimised, which halves its compile time there.
add_custom_target(thread_tests)
set(TUNEDECK_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options for the units of the test programs themselves")
function(tunedeck_test name)
  cmake_parse_arguments(T "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${TUNEDECK_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_LIST ${name}_TESTS
                       PROPERTIES ENVIRONMENT "TUNEDECK_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
  # Labels are set after discovery: a list passed through the discovery step loses all but its first entry.
  if("threads" IN_LIST T_LABELS)
    add_dependencies(thread_tests ${name})
  endif()
  set(properties "")
  if(T_LABELS)
    string(APPEND properties " LABELS \"${T_LABELS}\"")
  endif()
  if(T_TIMEOUT)
    string(APPEND properties " TIMEOUT ${T_TIMEOUT}")
  endif()
  if(T_RESOURCE_LOCK)
    string(APPEND properties " RESOURCE_LOCK ${T_RESOURCE_LOCK}")
  endif()
  if(properties)
    set(property_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${property_script}
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${property_script})
  endif()
endfunction()

# tunedeck_benchmark(name SOURCES ... LIBS ...): a Google Benchmark program, built only when the library is present.
function(tunedeck_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# The root of every build tree holds this marker file: a program finds the tree it was built in as the nearest folder
# above its own file that holds it (foundation::buildtree::root).
set(TUNEDECK_BUILD_TREE_MARKER TunedeckBuildTree.txt)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${TUNEDECK_BUILD_TREE_MARKER}
     CONTENT "A build tree of ${PROJECT_NAME}: programs run from below this folder use its built folders.\n")

# tunedeck_build_paths(target namespace NAME value [NAME value ...]): gives the target one generated source that
# defines each NAME as a function returning the value (`const char* NAME()`) in the namespace; functions, not
# variables, since a program and a module it loads may both link the same target. The source holds each value
# relative to the build tree's root, which the program finds at run time (foundation::buildtree::path), so that no
# unit holds this tree's absolute path and a clone in another folder compiles every unit from the compiler cache.
# Paths of this build tree are never handed to code as compile definitions for the same reason.
function(tunedeck_build_paths target namespace)
  # A folder outside the tree (the source tree) is reached from the tree's real root, as the program finds it.
  file(REAL_PATH ${PROJECT_BINARY_DIR} real_root)
  set(pairs ${ARGN})
  set(body "")
  while(pairs)
    list(POP_FRONT pairs name value)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${value}" NORMALIZE in_tree)
    if(value MATCHES "\\$<" OR in_tree)
      set(relative "$<PATH:RELATIVE_PATH,${value},${PROJECT_BINARY_DIR}>")
    else()
      file(REAL_PATH "${value}" real_value)
      cmake_path(RELATIVE_PATH real_value BASE_DIRECTORY ${real_root} OUTPUT_VARIABLE relative)
    endif()
    string(APPEND body "const char* ${name}() {\n"
                       "    static const std::string path = foundation::buildtree::path(\"${relative}\");\n"
                       "    return path.c_str();\n}\n")
  endwhile()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_paths.cpp)
  string(CONCAT content "// Written by CMake: paths of this build tree, relative to its root.\n"
                        "#include \"platform/foundation/BuildTreeFolders.h\"\n\n"
                        "namespace ${namespace} {\n${body}}  // namespace ${namespace}\n")
  file(GENERATE OUTPUT ${source} CONTENT "${content}")
  target_sources(${target} PRIVATE ${source})
  if(NOT target STREQUAL platform_foundation)
    target_link_libraries(${target} PRIVATE platform_foundation)
  endif()
endfunction()
