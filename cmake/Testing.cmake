# The names of test files, the same in every tests/ folder and under bench/ (checked at the end of
# the configuration by check_test_sources):
# - test sources `*_tests.cpp`, named after what they test;
# - test code shared by several of them `*_support.cpp` / `*_support.h`, or any file of a
#   `support/` folder;
# - fuzz entry points `fuzz_<name>.cpp`, replaying the corpus folder `corpus_<name>/` beside them;
# - stand-alone helper programs that the tests start `*_probe.cpp`;
# - benchmarks `*_bench.cpp`.
# Data (corpus folders, fixtures) is not source and keeps the names its readers expect.

# add_game_test(NAME SOURCES a.cpp ... LIBS lib ... LABELS platform render ... [TIMEOUT seconds])
# One GoogleTest executable; every test case in it becomes a CTest test carrying the labels,
# so `ctest -L render` runs just those. Tests run headless in a scratch directory. A test is
# stopped after TIMEOUT seconds: 600 unless given, ten times what the slowest takes on a machine
# at a load of sixty. A test labelled e2e runs a whole program, which its test bounds by the
# processor time the program takes (platform/tests/support/program_run.h), since a loaded
# machine may stretch its wall time many times over; CTest's limit is then an hour, for a test
# that hangs outside any program, and such a test is started before the others (COST), as the
# longest ones are.
include(GoogleTest)
function(add_game_test NAME)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  set(cost 0)
  if("e2e" IN_LIST T_LABELS)
    set(cost 100)
  endif()
  if(NOT T_TIMEOUT)
    if("e2e" IN_LIST T_LABELS)
      set(T_TIMEOUT 3600)
    else()
      set(T_TIMEOUT 600)
    endif()
  endif()
  add_executable(${NAME} ${T_SOURCES})
  target_link_libraries(${NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${NAME} PRIVATE
    SOURCE_ROOT="${PROJECT_SOURCE_DIR}" BUILD_ROOT="${PROJECT_BINARY_DIR}")
  # The shared support of the tests is included from the top of the tree.
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    TEST_LIST ${NAME}_TESTS
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # gtest_discover_tests splits list-valued properties, so labels and environment are set by a
  # script of our own that CTest reads after the discovered tests.
  set(props "${CMAKE_CURRENT_BINARY_DIR}/${NAME}_properties.cmake")
  file(WRITE "${props}"
    "if(${NAME}_TESTS)\n"
    "  set_tests_properties(\${${NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\" COST ${cost}\n"
    "    ENVIRONMENT \"SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props}")
  # The same program once more, whole and in a shuffled order (GoogleTest prints the seed; rerun
  # with --gtest_shuffle --gtest_random_seed=N). Each case above runs in a process of its own,
  # which hides state one test leaves behind for the next; this run does not. It is labelled
  # `whole` only, so that `ctest -L <area>` stays the per-case run, and test.sh runs it in a pass
  # of its own (a case and the whole run of its program would meet in the folders that case
  # names); its limit is the e2e one, since it adds up every case of the program, and it starts
  # among the first, as the longest do.
  add_test(NAME ${NAME}.whole COMMAND ${NAME} --gtest_shuffle)
  set_tests_properties(${NAME}.whole PROPERTIES LABELS "whole" COST 150 TIMEOUT 3600
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()

# add_fuzz_target(NAME SOURCES a.cpp ... LIBS ... CORPUS dir)
# A libFuzzer entry point (LLVMFuzzerTestOneInput). With clang and ENABLE_FUZZERS it links
# against libFuzzer; otherwise it links a small driver that replays every file of the corpus,
# which is how the tests (and CI, under the sanitizers) run it.
function(add_fuzz_target NAME)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;LABELS" ${ARGN})
  # Whether libFuzzer is there depends on the compiler the machine builds with.
  if(ENABLE_FUZZERS)
    add_executable(${NAME} ${F_SOURCES})
    target_compile_options(${NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${NAME} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${NAME} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay.cpp)
  endif()
  target_link_libraries(${NAME} PRIVATE ${F_LIBS})
  add_test(NAME ${NAME}.replay COMMAND ${NAME} ${F_CORPUS})
  set_tests_properties(${NAME}.replay PROPERTIES LABELS "fuzz;${F_LABELS}"
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy" TIMEOUT 300)
endfunction()

# add_fenwolt_program_test(NAME SOURCES a.cpp ... LIBS ... LABELS ... [TIMEOUT seconds])
# A GoogleTest executable that runs the built program (FENWOLT_BINARY names it) over the data
# set; both are built before it.
function(add_fenwolt_program_test NAME)
  cmake_parse_arguments(P "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_game_test(${NAME} SOURCES ${P_SOURCES} LIBS ${P_LIBS} LABELS ${P_LABELS} TIMEOUT ${P_TIMEOUT})
  target_compile_definitions(${NAME} PRIVATE FENWOLT_BINARY="$<TARGET_FILE:fenwolt>")
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(${NAME} fenwolt fenwolt-data)
endfunction()

# test_sources_not_built(REASON path ...)
# Test or benchmark sources (files or whole folders, relative to the calling folder) left out of
# the build because the machine lacks what they need; the check of the test files accepts them
# unbuilt and says why.
function(test_sources_not_built REASON)
  foreach(p ${ARGN})
    get_filename_component(abs "${p}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY TEST_SOURCES_NOT_BUILT "${abs}")
    message(STATUS "Not built (${REASON}): ${abs}")
  endforeach()
endfunction()

# Every source any target of the directory `dir` or of the directories below it compiles, as
# absolute paths, appended to the variable named `out`.
function(collect_target_sources dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(sources ${t} SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(base ${t} SOURCE_DIR)
    foreach(s ${sources})
      if(s MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${base}")
      list(APPEND found "${abs}")
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    collect_target_sources("${d}" found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# check_test_sources()
# Called once, after every module is added. Every .cpp file in a tests/ folder of a module and
# under bench/ must be compiled by some target (or named by test_sources_not_built) and must
# follow the naming rule at the top of this file; a fuzz entry point must have its corpus beside
# it. A file that is renamed, misnamed or dropped from its list stops the configuration here
# instead of quietly taking its tests out of the build.
function(check_test_sources)
  set(compiled "")
  collect_target_sources("${PROJECT_SOURCE_DIR}" compiled)
  get_property(not_built GLOBAL PROPERTY TEST_SOURCES_NOT_BUILT)

  file(GLOB roots LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/*/tests")
  list(APPEND roots "${PROJECT_SOURCE_DIR}/bench")
  set(files "")
  foreach(root ${roots})
    file(GLOB_RECURSE found "${root}/*.cpp")
    list(APPEND files ${found})
  endforeach()

  set(faults "")
  foreach(f ${files})
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${f}")
    # Corpus folders hold inputs, whatever their names.
    if(rel MATCHES "/corpus_[^/]*/")
      continue()
    endif()
    set(wanted TRUE)
    foreach(p ${not_built})
      string(FIND "${f}/" "${p}/" at)
      if(at EQUAL 0)
        set(wanted FALSE)
      endif()
    endforeach()
    if(wanted AND NOT f IN_LIST compiled)
      list(APPEND faults "${rel}: no target compiles it (add it to its CMakeLists.txt)")
    endif()
    get_filename_component(name "${f}" NAME)
    get_filename_component(folder "${f}" DIRECTORY)
    if(name MATCHES "^fuzz_(.+)\\.cpp$")
      if(NOT IS_DIRECTORY "${folder}/corpus_${CMAKE_MATCH_1}")
        list(APPEND faults "${rel}: its corpus folder corpus_${CMAKE_MATCH_1}/ is missing")
      endif()
    elseif(NOT name MATCHES "._(tests|support|probe|bench)\\.cpp$")
      list(APPEND faults "${rel}: not named by the rule of cmake/Testing.cmake")
    endif()
  endforeach()

  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Test and benchmark sources out of order:\n  ${text}")
  endif()
endfunction()
