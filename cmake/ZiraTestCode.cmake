# The tests' own sources are compiled without optimisation. They are most of what a build compiles
# (one large source per test, each instantiating much of Qt's templates) and little of what runs:
# the code they test comes from the libraries, built with the build type's optimisation like the
# program. At -O0 a test's source compiles in about half the time.
option(ZIRA_OPTIMIZE_TEST_CODE "Compile the tests' own sources with the build type's optimisation" OFF)

# zira_compile_test_code_unoptimized(): every target that links Qt's test library (the tests, and
# the owner of their precompiled header, whose flags they must share) gets -O0 after the build
# type's flags. Call it once every target and link exists.
function(zira_compile_test_code_unoptimized)
    if(ZIRA_OPTIMIZE_TEST_CODE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    zira_all_targets(targets "${PROJECT_SOURCE_DIR}")
    foreach(target IN LISTS targets)
        if(NOT TARGET ${target})
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY|SHARED_LIBRARY)$")
            continue()
        endif()
        zira_links_library(${target} Qt6::Test links_test)
        if(links_test)
            target_compile_options(${target} PRIVATE -O0)
        endif()
    endforeach()
endfunction()
