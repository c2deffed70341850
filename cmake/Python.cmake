# The Python package tintora (src/python): built when Python 3 with its headers and pybind11
# are found, unless -DTINTORA_BUILD_PYTHON=OFF.
#
# The interpreter is the system's /usr/bin/python3 where there is one, since that is the one
# whose modules scripts/lib/deps.sh installs (pybind11, pytest) and whose packages the Debian
# package goes with; another one (a virtual environment, say) is chosen with
# -DPython3_EXECUTABLE=PATH.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python interpreter of the tintora package")
endif()
find_package(Python3 3.8 COMPONENTS Interpreter Development.Module QUIET)
set(tintora_python_found OFF)
if(Python3_FOUND)
  find_package(pybind11 2.6 CONFIG QUIET)
  if(pybind11_FOUND)
    set(tintora_python_found ON)
  endif()
endif()
option(TINTORA_BUILD_PYTHON "Build the Python package tintora (needs Python 3 and pybind11)"
       ${tintora_python_found})
if(NOT TINTORA_BUILD_PYTHON)
  return()
endif()
if(NOT tintora_python_found)
  message(FATAL_ERROR "TINTORA_BUILD_PYTHON needs Python 3 with its headers and pybind11 "
                      "(Debian: python3-dev pybind11-dev)")
endif()

# Where the package goes below the install prefix: where the interpreter looks for it there.
# Debian's interpreter reads /usr/lib/python3/dist-packages for the system's packages and
# PREFIX/lib/python3.X/dist-packages for /usr/local; others use their site-packages layout.
# tintora_python_dir_below(PREFIX VARIABLE): that directory for PREFIX, relative to it.
function(tintora_python_dir_below prefix variable)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} -c [=[
import sys, sysconfig
prefix = sys.argv[1]
paths = {"base": prefix, "platbase": prefix}
if "deb_system" in sysconfig.get_scheme_names():
    if prefix == "/usr":
        path = sysconfig.get_path("platlib", "deb_system", vars=paths)
    else:
        path = "%s/lib/python%d.%d/dist-packages" % ((prefix,) + sys.version_info[:2])
else:
    path = sysconfig.get_path("platlib", "posix_prefix", vars=paths)
print(path[len(prefix):].lstrip("/"))
]=] ${prefix}
    OUTPUT_VARIABLE directory OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR directory STREQUAL "")
    message(FATAL_ERROR "could not ask ${Python3_EXECUTABLE} for its package directory")
  endif()
  set(${variable} ${directory} PARENT_SCOPE)
endfunction()

if(TINTORA_PYTHON_INSTALL_DIR)  # given by whoever configures
  set(tintora_python_dir ${TINTORA_PYTHON_INSTALL_DIR})
else()
  tintora_python_dir_below(${CMAKE_INSTALL_PREFIX} tintora_python_dir)
endif()
set(TINTORA_PYTHON_INSTALL_DIR ${tintora_python_dir})

# A sanitized module loads only into a process that has the sanitizer runtime first: tests
# preload it into the interpreter. The C++ runtime is preloaded beside it, since the
# sanitizer finds the real exception-throwing function when it starts, and an interpreter
# that is no C++ program has not loaded it by then (the module's first exception would abort).
set(TINTORA_PYTHON_PRELOAD "")
if(TINTORA_SANITIZE)
  foreach(runtime libasan.so libstdc++.so)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(APPEND TINTORA_PYTHON_PRELOAD " ${runtime_path}")
  endforeach()
  string(STRIP "${TINTORA_PYTHON_PRELOAD}" TINTORA_PYTHON_PRELOAD)
endif()
message(STATUS "Python package tintora: ${Python3_EXECUTABLE}, installed into "
               "PREFIX/${TINTORA_PYTHON_INSTALL_DIR}")
add_subdirectory(src/python)
