# Writes the message template of every source under src/ (keywords _ and N_) to OUTPUT.
# With CHECK_AGAINST set, the template goes to OUTPUT and the run fails when a text marked
# in the sources is missing from the template CHECK_AGAINST.
#
#   cmake -DXGETTEXT=... -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=...
#         [-DMSGCMP=... -DCHECK_AGAINST=...] -P xgettext.cmake
foreach(var XGETTEXT SOURCE_DIR OUTPUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "xgettext.cmake: ${var} is not set")
  endif()
endforeach()

# Globbed at run time, so sources added since the last configure are seen too.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.c ${SOURCE_DIR}/src/*.cc ${SOURCE_DIR}/src/*.cpp
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.hh ${SOURCE_DIR}/src/*.hpp)
list(SORT sources)

execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_
          --add-comments=TRANSLATORS: --add-location=file --sort-by-file --force-po
          --package-name=Tintora --package-version=${VERSION}
          --copyright-holder=The\ Tintora\ authors --msgid-bugs-address=
          --output=${OUTPUT} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status
  ERROR_VARIABLE diagnostics)  # shown on failure only: it always warns of the bug address
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed (${status}):\n${diagnostics}")
endif()

if(DEFINED CHECK_AGAINST)
  # msgcmp DEF REF fails when a message of REF (the sources) has no entry in DEF.
  execute_process(COMMAND ${MSGCMP} --use-untranslated ${CHECK_AGAINST} ${OUTPUT}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CHECK_AGAINST} lacks texts marked in the sources; "
                        "run `cmake --build <build> --target update-po` and translate them")
  endif()
endif()
