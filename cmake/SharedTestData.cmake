# Test data read in place beside the checkout (never copied in), which a clone on its own
# lacks: its tests then skip with the reason, unless the build is told that the data must be
# there, as CI is.
#
# tintora_shared_test_data(NAME SUBDIR PROBE DESCRIPTION) sets the cache path
# TINTORA_<NAME>_DIR (default: the environment variable of that name, else ../shared/SUBDIR)
# and the option TINTORA_REQUIRE_<NAME> (default: the environment variable of that name, else
# OFF). When the folder PROBE below the path (".": the path itself) is missing, configuring fails if the data is
# required and says that the tests will skip otherwise.
function(tintora_shared_test_data name subdir probe description)
  set(dir_variable TINTORA_${name}_DIR)
  set(require_variable TINTORA_REQUIRE_${name})
  if(DEFINED ENV{${dir_variable}})
    set(dir_default "$ENV{${dir_variable}}")
  else()
    set(dir_default "${PROJECT_SOURCE_DIR}/../shared/${subdir}")
  endif()
  set(${dir_variable} "${dir_default}" CACHE PATH "${description} (read in place, never copied)")
  if(DEFINED ENV{${require_variable}})
    set(require_default "$ENV{${require_variable}}")
  else()
    set(require_default OFF)
  endif()
  option(${require_variable} "Fail when the ${description} is missing" ${require_default})
  set(probe_path "${${dir_variable}}")
  if(NOT probe STREQUAL ".")
    string(APPEND probe_path "/${probe}")
  endif()
  if(NOT BUILD_TESTING OR IS_DIRECTORY "${probe_path}")
    return()
  endif()
  if(${require_variable})
    message(FATAL_ERROR "${description} not found at ${probe_path}; set ${dir_variable}")
  endif()
  message(NOTICE "${description} not found at ${probe_path}; its tests will skip (set "
                 "${dir_variable})")
endfunction()
