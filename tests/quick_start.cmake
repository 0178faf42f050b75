# The README's quick start builds the tool alone: its first command, as the
# README gives it, configured in a scratch directory and built as a dry run
# (the commands are listed, nothing is compiled), may build nothing of the
# tests or the benchmarks.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P quick_start.cmake

include("${CMAKE_CURRENT_LIST_DIR}/run_or_fail.cmake")

file(READ "${SOURCE_DIR}/README.md" readme)
string(FIND "${readme}" "```sh\n" first_block)
if(first_block EQUAL -1)
  message(FATAL_ERROR "the README has no sh block")
endif()
math(EXPR first_block "${first_block} + 6")
string(SUBSTRING "${readme}" ${first_block} -1 rest)
string(FIND "${rest}" "\n" end)
string(SUBSTRING "${rest}" 0 ${end} command)
message(STATUS "the quick start: ${command}")

# Its configure and build steps, with the build directory moved into WORK_DIR.
if(NOT command MATCHES "^cmake -S \\. -B build ([^&]*)&& cmake --build build ([^&]*)&&")
  message(FATAL_ERROR "the quick start's first command is no longer 'cmake -S . -B build ... && cmake --build build ...': ${command}")
endif()
separate_arguments(configure_options UNIX_COMMAND "${CMAKE_MATCH_1}")
separate_arguments(build_options UNIX_COMMAND "${CMAKE_MATCH_2}")
if(NOT build_options MATCHES "--target;fdpreserve")
  message(FATAL_ERROR "the quick start builds more than the tool: ${command}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" ${configure_options})
if(NOT configure_options MATCHES "-G;Ninja")
  message(FATAL_ERROR "the quick start no longer uses Ninja, which this test lists the commands with: ${command}")
endif()
find_program(NINJA ninja REQUIRED)
run("${NINJA}" -C "${WORK_DIR}" -t commands fdpreserve)
if(out MATCHES "(tests/|bench/|gtest|benchmark)[^\n]*\\.(cpp|cc)")
  message(FATAL_ERROR "the quick start would build a test or a benchmark:\n${out}")
endif()
if(NOT out MATCHES "src/main\\.cpp")
  message(FATAL_ERROR "the quick start's dry run does not build the tool:\n${out}")
endif()
