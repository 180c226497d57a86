# The program's one version, read before project(): the version written in the top-level
# CMakeLists.txt, or, when the checked-out commit carries a tag v<major>.<minor>.<patch>, that
# tag's. Everything that shows or carries a version (the window's header, the Windows resources,
# the installer's name and uninstall entry, the console program) takes it from PROJECT_VERSION.
# The tag is read when the build is configured: a build folder kept across a new tag is
# configured again (scripts/release.sh always configures a fresh one).
#
# zira_version_of_tree(<out_var> <written version>)
function(zira_version_of_tree out_var written)
    set(version "${written}")
    find_program(ZIRA_GIT git)
    if(ZIRA_GIT AND EXISTS "${CMAKE_CURRENT_LIST_DIR}/.git")
        execute_process(COMMAND "${ZIRA_GIT}" -C "${CMAKE_CURRENT_LIST_DIR}" tag --points-at HEAD --list "v*"
                        OUTPUT_VARIABLE tags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        string(REPLACE "\n" ";" tags "${tags}")
        foreach(tag IN LISTS tags)
            if(tag MATCHES "^v([0-9]+\\.[0-9]+\\.[0-9]+)$")
                set(version "${CMAKE_MATCH_1}")
                message(STATUS "Version ${version}, from the tag ${tag}")
            else()
                message(STATUS "The tag ${tag} is not v<major>.<minor>.<patch>: not taken for the version")
            endif()
        endforeach()
    endif()
    set(${out_var} "${version}" PARENT_SCOPE)
endfunction()
