# Installs the build into a scratch prefix, builds the consumer project
# against it, and runs both the consumer and the installed tool.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DGENERATOR=... -P run.cmake

include("${CMAKE_CURRENT_LIST_DIR}/../run_or_fail.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(installed bin/fdpreserve include/fdpreserve/fdpreserve.hpp include/fdpreserve/verdict.hpp
        share/man/man1/fdpreserve.1.gz)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
# The engine's own headers and the command-line driver are not the API.
foreach(internal engine_core.hpp component_lookup.hpp ids.hpp run.hpp writer.hpp graph.hpp)
  if(EXISTS "${prefix}/include/fdpreserve/${internal}")
    message(FATAL_ERROR "installed, though internal: ${internal}")
  endif()
endforeach()
file(GLOB_RECURSE package "${prefix}/*/fdpreserveConfig.cmake")
if(NOT package)
  message(FATAL_ERROR "no CMake package installed")
endif()

run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/consumer" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")

execute_process(COMMAND "${WORK_DIR}/build/consumer" RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 1 OR NOT out STREQUAL "dependency 1 is not preserved: B->C\n")
  message(FATAL_ERROR "the consumer said (${status}): ${out}")
endif()

# The same program built with pkg-config alone, on a later standard than
# the library's own, given before pkg-config's flags: the consumer's choice
# must stand.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  file(GLOB_RECURSE pc "${prefix}/*/fdpreserve.pc")
  if(NOT pc)
    message(FATAL_ERROR "no pkg-config file installed")
  endif()
  get_filename_component(pc_dir "${pc}" DIRECTORY)
  run(sh -c "PKG_CONFIG_PATH='${pc_dir}' '${CXX}' -std=c++2b -Wall -Wextra -Werror '${SOURCE_DIR}/tests/consumer/main.cpp' -o '${WORK_DIR}/pc-consumer' $(PKG_CONFIG_PATH='${pc_dir}' '${PKG_CONFIG}' --cflags --libs fdpreserve)")
  execute_process(COMMAND "${WORK_DIR}/pc-consumer" RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 1 OR NOT out STREQUAL "dependency 1 is not preserved: B->C\n")
    message(FATAL_ERROR "the pkg-config consumer said (${status}): ${out}")
  endif()
else()
  message(STATUS "pkg-config not found: the pkg-config consumer is not built")
endif()

run("${prefix}/bin/fdpreserve" --version)
if(NOT out MATCHES "^fdpreserve [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "--version said: ${out}")
endif()

# The README shows this example as it is, and the two CMake lines that
# build it.
file(READ "${SOURCE_DIR}/tests/consumer/CMakeLists.txt" consumer_lists)
foreach(line "find_package(fdpreserve 1.0 REQUIRED)" "target_link_libraries(your_target PRIVATE fdpreserve::core)")
  string(REPLACE "your_target" "consumer" line_here "${line}")
  string(FIND "${consumer_lists}" "${line_here}" in_consumer)
  if(in_consumer EQUAL -1)
    message(FATAL_ERROR "the consumer does not use the README's line: ${line}")
  endif()
endforeach()
file(READ "${SOURCE_DIR}/README.md" readme)
file(READ "${SOURCE_DIR}/tests/consumer/main.cpp" example)
string(FIND "${readme}" "${example}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show tests/consumer/main.cpp as it is")
endif()
