# Run by `cmake --install` on Windows builds: copies into the install prefix every DLL that the
# files in ZIRA_DEPLOY_FILES load, found in the folders of ZIRA_DEPLOY_DIRS, and names the rest,
# which Windows itself provides. ZIRA_DEPLOY_OBJDUMP is set when cross-compiling.

set(lookup_dirs ${ZIRA_DEPLOY_DIRS})
if(ZIRA_DEPLOY_OBJDUMP)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${ZIRA_DEPLOY_OBJDUMP}")
    # Windows names are looked up in lower case, and the build machine's file names are case
    # sensitive: the lookup goes through a folder of lower-case links to the real files.
    file(REMOVE_RECURSE "${ZIRA_DEPLOY_WORK_DIR}")
    file(MAKE_DIRECTORY "${ZIRA_DEPLOY_WORK_DIR}")
    foreach(dir IN LISTS ZIRA_DEPLOY_DIRS)
        file(GLOB dlls "${dir}/*.dll")
        foreach(dll IN LISTS dlls)
            get_filename_component(name "${dll}" NAME)
            string(TOLOWER "${name}" lower)
            if(NOT EXISTS "${ZIRA_DEPLOY_WORK_DIR}/${lower}")
                file(CREATE_LINK "${dll}" "${ZIRA_DEPLOY_WORK_DIR}/${lower}" SYMBOLIC)
            endif()
        endforeach()
    endforeach()
    set(lookup_dirs "${ZIRA_DEPLOY_WORK_DIR}")
endif()

list(GET ZIRA_DEPLOY_FILES 0 executable)
list(SUBLIST ZIRA_DEPLOY_FILES 1 -1 libraries)
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${executable}"
    LIBRARIES ${libraries}
    DIRECTORIES ${lookup_dirs}
    PRE_EXCLUDE_REGEXES "^[Aa][Pp][Ii]-[Mm][Ss]-" "^[Ee][Xx][Tt]-[Mm][Ss]-"
    POST_EXCLUDE_REGEXES "^[A-Za-z]:[/\\][Ww][Ii][Nn][Dd][Oo][Ww][Ss][/\\]"
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved)

foreach(dll IN LISTS resolved)
    file(REAL_PATH "${dll}" real)
    file(INSTALL "${real}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
endforeach()
list(JOIN unresolved " " unresolved_text)
message(STATUS "Provided by Windows: ${unresolved_text}")
