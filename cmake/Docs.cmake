# `cmake --build BUILD --target docs`: the HTML reference of the public header, made with
# doxygen into BUILD/docs/html. Not part of the default build; any doxygen warning (an
# undocumented public name, a malformed comment) fails the target.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(TINTORA_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/Doxyfile.in ${TINTORA_DOCS_DIR}/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND ${DOXYGEN_EXECUTABLE} ${TINTORA_DOCS_DIR}/Doxyfile
    WORKING_DIRECTORY ${TINTORA_DOCS_DIR}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/libtintora/tintora.h
    COMMENT "API documentation in ${TINTORA_DOCS_DIR}/html"
    VERBATIM)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "docs: doxygen was not found (Debian package doxygen)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
