# cmake -DBUILD_DIR=... -DTARGET=... -DREFUSAL=... -P expect_refused.cmake
# Builds TARGET in BUILD_DIR and passes when the build fails with REFUSAL (a
# regular expression) matched in what it printed; any other outcome fails.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "${TARGET} built, but its layer should refuse it")
endif()
if(NOT out MATCHES "${REFUSAL}")
  message(FATAL_ERROR "${TARGET} failed, but not with \"${REFUSAL}\":\n${out}")
endif()
message(STATUS "${TARGET} refused: ${REFUSAL}")
