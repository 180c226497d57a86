# Precompiled headers: three of them, each built once and reused by every target that links what
# it includes (the layers below the widgets; everything that draws; the tests). Qt, QCoro and the
# JSON library are most of what a translation unit of ours parses.
#
# Call zira_precompile_headers() at the end of the top-level list, once every target and link
# exists: a target gets the richest header whose libraries it links, directly or through ours.
option(ZIRA_PRECOMPILED_HEADERS "Precompile the Qt, QCoro, JSON and standard headers" ON)

# The headers are named by include path, not by file: CMake writes the name into the header it
# generates, and a path of the checkout there would key every compile to the checkout's folder.
set(zira_pch_include_root "${CMAKE_CURRENT_LIST_DIR}")

# Clang is handed its header as GCC is (-include, and the compiler finds the .pch beside it)
# rather than by -Xclang options: ccache writes the path of an -include relative to the checkout,
# but not one behind -Xclang, which would key every compile to the checkout's folder.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()

# zira_links_library(<target> <library> <out>): whether <target> links <library>, directly or
# through the libraries of this project that it links.
function(zira_links_library target library out)
    set(pending ${target})
    set(seen "")
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current STREQUAL library)
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(imported ${current} IMPORTED)
        if(imported)
            continue()
        endif()
        # The target's own links; of the libraries it links, only what they pass on.
        if(current STREQUAL target)
            get_target_property(links ${current} LINK_LIBRARIES)
        else()
            get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
        endif()
        foreach(link IN LISTS links)
            # A $<LINK_ONLY:x> brings no headers, and no other generator expression is ours.
            if(link AND NOT link MATCHES "-NOTFOUND$" AND NOT link MATCHES "^\\$<")
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# zira_all_targets(<out> <folder>): every C++ target defined in <folder> and below.
function(zira_all_targets out folder)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        zira_all_targets(more "${subfolder}")
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Sources that include the Windows socket or firewall headers: those must come before windows.h,
# which the precompiled header has already brought in (MinGW's threads include it), so on Windows
# these files parse their headers themselves.
set(zira_pch_windows_exceptions
    "${PROJECT_SOURCE_DIR}/src/core/firewall_rule.cpp"
    "${PROJECT_SOURCE_DIR}/src/data/datasources/network_adapters.cpp"
    "${PROJECT_SOURCE_DIR}/tests/presentation/controllers/my_equipments_reachability_test.cpp")

function(zira_precompile_headers)
    if(NOT ZIRA_PRECOMPILED_HEADERS)
        return()
    endif()
    # The owners of the three headers: object libraries of one empty source, with the flags of
    # every other target, so that the compiler accepts the header where it is reused.
    set(kinds core widgets tests)
    set(core_links Qt6::Core Qt6::Gui Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json)
    set(widgets_links ${core_links} Qt6::Widgets)
    set(tests_links ${widgets_links} Qt6::Test)
    zira_all_targets(targets "${PROJECT_SOURCE_DIR}")
    foreach(kind IN LISTS kinds)
        set(owner zira_pch_${kind})
        file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/precompiled/${kind}.cpp" CONTENT "// Owns a precompiled header.\n")
        add_library(${owner} OBJECT "${CMAKE_BINARY_DIR}/precompiled/${kind}.cpp")
        set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
        target_link_libraries(${owner} PRIVATE ${${kind}_links})
        zira_set_warnings(${owner})
        target_include_directories(${owner} PRIVATE "${zira_pch_include_root}")
        target_precompile_headers(${owner} PRIVATE "<zira_precompiled/${kind}.h>")
    endforeach()
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY|SHARED_LIBRARY)$")
            continue()
        endif()
        get_target_property(windows_program ${target} WIN32_EXECUTABLE)
        if(windows_program)
            # Qt's entry point defines QT_NEEDS_QMAIN for a Windows program under MinGW, and no
            # precompiled header is usable with a define it was not built with: the program is
            # its entry point alone, which costs little to parse.
            continue()
        endif()
        zira_links_library(${target} Qt6::Test links_test)
        zira_links_library(${target} Qt6::Widgets links_widgets)
        zira_links_library(${target} QCoro6::Core links_qcoro)
        if(links_test AND links_widgets AND links_qcoro)
            set(kind tests)
        elseif(links_widgets AND links_qcoro)
            set(kind widgets)
        elseif(links_qcoro)
            set(kind core)
        else()
            continue() # links too little of what the headers hold (a tool of Qt Gui alone)
        endif()
        target_include_directories(${target} PRIVATE "${zira_pch_include_root}")
        target_precompile_headers(${target} REUSE_FROM zira_pch_${kind})
        # A test or a tool includes its own moc output, so the file of mocs that Qt's build adds
        # to it is empty, and loading the header would be all its compile costs (about 2 s).
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc AND type STREQUAL "EXECUTABLE")
            get_target_property(binary_folder ${target} BINARY_DIR)
            set_source_files_properties("${binary_folder}/${target}_autogen/mocs_compilation.cpp"
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
        if(WIN32)
            get_target_property(sources ${target} SOURCES)
            get_target_property(source_folder ${target} SOURCE_DIR)
            foreach(source IN LISTS sources)
                get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_folder}")
                if(path IN_LIST zira_pch_windows_exceptions)
                    set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
                        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
                endif()
            endforeach()
        endif()
    endforeach()
endfunction()
