# The allocator of the command-line tools. A tool loads one device database, builds its tree
# (some million small blocks), writes its output and ends; mimalloc serves that pattern in
# less time and less memory than the C library's malloc, so the tools link it where Debian's
# libmimalloc-dev (or another mimalloc 2 with its CMake package) is installed. The library
# never does: it leaves its host's allocator alone. Builds that check for leaks keep the C
# library's allocator, which the sanitizers and valgrind watch.
option(TINTORA_TOOLS_MIMALLOC "Link the command-line tools with mimalloc when it is installed" ON)
if(TINTORA_TOOLS_MIMALLOC AND NOT (TINTORA_SANITIZE OR TINTORA_LEAK_CHECKS))
  find_package(mimalloc 2.0 CONFIG QUIET)
endif()
if(TARGET mimalloc)
  message(STATUS "The tools allocate with mimalloc ${mimalloc_VERSION}")
else()
  message(STATUS "The tools allocate with the C library's malloc")
endif()

# Gives a tool the tools' allocator. Linking it to the executable itself puts it ahead of the
# C library, so every malloc of the process, the library's included, goes to it.
function(tintora_tool_allocator target)
  if(TARGET mimalloc)
    target_link_libraries(${target} PRIVATE mimalloc)
    target_compile_definitions(${target} PRIVATE TINTORA_TOOL_MIMALLOC)
  endif()
endfunction()
