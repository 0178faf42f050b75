# Builds the Debian package from a build of its own (linked dynamically, as
# Debian wants), and checks what it holds, its metadata, and lintian's view.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DGENERATOR=... -P run.cmake

include("${CMAKE_CURRENT_LIST_DIR}/../run_or_fail.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
# A test build is signed by a test identity, in the reserved .invalid
# domain: it is never handed to anyone. A real build is signed by whoever
# makes it (DEBFULLNAME and DEBEMAIL).
set(maintainer "fdpreserve package test <package-test@fdpreserve.invalid>")
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}"
    -DFDPRESERVE_STATIC=OFF -DFDPRESERVE_TESTS=OFF "-DFDPRESERVE_MAINTAINER=${maintainer}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}")
execute_process(COMMAND cpack -G DEB WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${out}\n${err}")
endif()
file(GLOB deb "${WORK_DIR}/fdpreserve_*.deb")
if(NOT deb)
  message(FATAL_ERROR "no package was made")
endif()

run(dpkg-deb --contents "${deb}")
set(contents "${out}")
foreach(path ./usr/bin/fdpreserve ./usr/share/man/man1/fdpreserve.1.gz ./usr/include/fdpreserve/fdpreserve.hpp
        ./usr/include/fdpreserve/explain.hpp fdpreserve/fdpreserveConfig.cmake pkgconfig/fdpreserve.pc
        libfdpreserve.a ./usr/share/doc/fdpreserve/copyright ./usr/share/doc/fdpreserve/changelog.gz
        ./usr/share/doc/fdpreserve/json.md.gz)
  string(FIND "${contents}" "${path}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not hold ${path}:\n${contents}")
  endif()
endforeach()

# The library in Debian's multiarch folder, where its linker looks.
if(NOT contents MATCHES "\\./usr/lib/[a-z0-9_]+-[a-z0-9_]+-[a-z0-9_]+/libfdpreserve\\.a")
  message(FATAL_ERROR "the library is not in the multiarch folder:\n${contents}")
endif()
# Whoever builds the package signs it, as the build was told.
run(dpkg-deb --field "${deb}" Maintainer)
if(NOT out STREQUAL "${maintainer}\n")
  message(FATAL_ERROR "the package is not signed by who built it: ${out}")
endif()

foreach(field Package Version Maintainer Section Description Depends)
  run(dpkg-deb --field "${deb}" ${field})
  if(out STREQUAL "" OR out STREQUAL "\n")
    message(FATAL_ERROR "the package has no ${field}")
  endif()
endforeach()
run(dpkg-deb --field "${deb}" Depends)
if(NOT out MATCHES "libc6")
  message(FATAL_ERROR "dependencies were not computed: ${out}")
endif()

find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND "${LINTIAN}" "${deb}" OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "lintian:\n${out}")
  if(out MATCHES "(^|\n)E: ")
    message(FATAL_ERROR "lintian finds errors:\n${out}")
  endif()
else()
  message(STATUS "lintian not found: the package was not linted")
endif()
