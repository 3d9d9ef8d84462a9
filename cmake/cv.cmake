# Shared build helpers.
#
#   cv_warnings(target)           -Wall -Wextra on a target (-Werror with CV_WERROR)
#   cv_test(NAME name SOURCES ... [LIBS ...] [LABELS ...])
#                                 a GoogleTest program registered with CTest
#   cv_benchmark(NAME name SOURCES ... [LIBS ...])
#                                 a Google Benchmark program (not a test), with
#                                 the shared set-up headers (testsupport/include)

set(CV_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# CI builds with CV_WERROR=ON: every warning is an error.
option(CV_WERROR "Treat compiler warnings as errors" OFF)
if(CV_WERROR)
  list(APPEND CV_WARNING_FLAGS -Werror)
endif()

# The sanitized build also checks conversions of doubles out of the range
# of their integer type (-fsanitize=undefined leaves that check out).
if(CV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # One section per function in this unoptimised build, so that
  # tools/check-unused.sh can follow which function references which.
  add_compile_options(-ffunction-sections)
endif()

# With libFuzzer every library is built with its coverage counters, so the
# fuzzer sees the paths inside the readers, not only in the targets.
if(CV_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(cv_warnings target)
  target_compile_options(${target} PRIVATE ${CV_WARNING_FLAGS})
endfunction()

function(cv_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  cv_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} cvtestsupport GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Two properties, one variable each: a list inside PROPERTIES would be
  # split apart by the test discovery.
  set(props ENVIRONMENT "CV_BUILD_DIR=${CMAKE_BINARY_DIR}"
            ENVIRONMENT_MODIFICATION "CV_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props} TIMEOUT ${T_TIMEOUT})
endfunction()

function(cv_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT CV_BENCHMARKS OR NOT benchmark_FOUND OR CV_SANITIZE)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  cv_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} cvtestsupport benchmark::benchmark)
endfunction()
