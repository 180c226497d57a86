# Windows: the resources of the executable, what `cmake --install` puts beside it so that it runs
# on a machine without Qt, the installer, and the environment the tests need to find Qt's DLLs.
# Included from the top level; every function does nothing where it does not apply.

set(ZIRA_PRODUCT_NAME "Zira Device Discovery")
set(ZIRA_ORGANISATION "Zira")
set(ZIRA_EXECUTABLE_NAME "ZiraDeviceDiscovery")

# Folders whose DLLs the program and the tests load at run time: Qt's own, and with MinGW the
# compiler's runtime (libstdc++, libgcc, winpthread), which Qt's DLLs need as well.
function(zira_runtime_dll_dirs out_var)
    set(dirs "$<TARGET_FILE_DIR:Qt6::Core>")
    if(MINGW)
        foreach(runtime IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
            execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
                get_filename_component(dir "${path}" DIRECTORY)
                get_filename_component(dir "${dir}" REALPATH)
                list(APPEND dirs "${dir}")
            endif()
        endforeach()
        list(REMOVE_DUPLICATES dirs)
    endif()
    set(${out_var} "${dirs}" PARENT_SCOPE)
endfunction()

# Lets a test started by CTest find the DLLs above: on Windows through PATH, and under Wine (a
# cross build run with an emulator) through WINEPATH, which Wine puts in front of its PATH.
function(zira_test_runtime_environment test)
    if(NOT WIN32)
        return()
    endif()
    zira_runtime_dll_dirs(dirs)
    if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
        # Wine maps the Unix root to drive Z:.
        list(TRANSFORM dirs PREPEND "Z:")
        list(JOIN dirs "\\;" winepath)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "WINEPATH=${winepath}")
    else()
        list(TRANSFORM dirs PREPEND "PATH=path_list_prepend:")
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${dirs})
        # A package manager may copy Qt's DLLs beside each test (vcpkg does), and Qt then looks
        # for its plugins beside that copy; the offscreen platform is named here instead.
        if(TARGET Qt6::QOffscreenIntegrationPlugin)
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                         "QT_PLUGIN_PATH=$<TARGET_FILE_DIR:Qt6::QOffscreenIntegrationPlugin>/..")
        endif()
    endif()
endfunction()

# Version information, icon and manifest of the executable.
function(zira_add_windows_resources target)
    if(NOT WIN32)
        return()
    endif()
    set(resources "${PROJECT_SOURCE_DIR}/resources/windows")
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/windows_resources")
    set(ZIRA_RC_ICON "${resources}/zira_device_discovery.ico")
    configure_file("${resources}/zira_device_discovery.manifest.in" "${generated}/${ZIRA_EXECUTABLE_NAME}.manifest"
                   @ONLY)
    if(MSVC)
        # The linker merges a .manifest source into the manifest it writes anyway; a second one in
        # the .rc would clash with it.
        set(ZIRA_RC_MANIFEST "")
        target_sources(${target} PRIVATE "${generated}/${ZIRA_EXECUTABLE_NAME}.manifest")
    else()
        # 1 = CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 = RT_MANIFEST
        set(ZIRA_RC_MANIFEST "1 24 \"${generated}/${ZIRA_EXECUTABLE_NAME}.manifest\"")
    endif()
    configure_file("${resources}/zira_device_discovery.rc.in" "${generated}/zira_device_discovery.rc" @ONLY)
    target_sources(${target} PRIVATE "${generated}/zira_device_discovery.rc")
    set_property(SOURCE "${generated}/zira_device_discovery.rc" APPEND PROPERTY OBJECT_DEPENDS
                 "${ZIRA_RC_ICON}" "${generated}/${ZIRA_EXECUTABLE_NAME}.manifest")
endfunction()

# `cmake --install` puts the program where it runs: on Windows into the prefix itself, with
# everything a clean machine lacks (Qt's DLLs and the plugins it loads at run time, the compiler's
# runtime); elsewhere into bin/, next to the system's Qt. Qt's Portuguese translations are
# embedded in the program (resources/qt_translations.cmake).
function(zira_install_program target)
    if(NOT WIN32)
        install(TARGETS ${target} RUNTIME DESTINATION bin)
        return()
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION .)

    # Plugins are loaded by name at run time, so nothing links them: each is named here. Without
    # the platform plugin no window opens; without Schannel every HTTPS request (the model
    # pictures) fails, and quietly.
    set(required_plugins Qt6::QWindowsIntegrationPlugin Qt6::QSchannelBackendPlugin)
    set(optional_plugins Qt6::QWindowsVistaStylePlugin Qt6::QModernWindowsStylePlugin)
    set(plugin_files "")
    foreach(plugin IN LISTS required_plugins optional_plugins)
        if(NOT TARGET ${plugin})
            if(plugin IN_LIST required_plugins)
                message(FATAL_ERROR "${plugin} is missing from this Qt; the program cannot run without it")
            endif()
            continue()
        endif()
        get_target_property(plugin_type ${plugin} QT_PLUGIN_TYPE)
        install(FILES "$<TARGET_FILE:${plugin}>" DESTINATION "${plugin_type}")
        list(APPEND plugin_files "$<TARGET_FILE:${plugin}>")
    endforeach()

    # The DLLs that the program and the plugins load, read from the files themselves and looked
    # up in Qt's folder and the compiler's; whatever is not found there is Windows' own.
    zira_runtime_dll_dirs(dll_dirs)
    if(CMAKE_CROSSCOMPILING)
        find_program(ZIRA_OBJDUMP NAMES ${ZIRA_MINGW_TRIPLET}-objdump x86_64-w64-mingw32-objdump REQUIRED)
    endif()
    install(CODE "
        set(ZIRA_DEPLOY_FILES \"$<TARGET_FILE:${target}>\" ${plugin_files})
        set(ZIRA_DEPLOY_DIRS \"${dll_dirs}\")
        set(ZIRA_DEPLOY_OBJDUMP \"${ZIRA_OBJDUMP}\")
        set(ZIRA_DEPLOY_WORK_DIR \"${CMAKE_BINARY_DIR}/deploy_lookup\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/ZiraDeployRuntime.cmake\")
    ")
endfunction()

# `cmake --build <dir> --target installer`: installs into a staging folder and packs it with
# NSIS (makensis: Debian's nsis package, or NSIS on Windows) into
# <build>/ZiraDeviceDiscovery-<version>-setup.exe.
function(zira_add_installer target)
    if(NOT WIN32)
        return()
    endif()
    find_program(ZIRA_MAKENSIS makensis
                 PATHS "$ENV{ProgramFiles}/NSIS" "$ENV{ProgramFiles\(x86\)}/NSIS" "$ENV{ProgramW6432}/NSIS")
    if(NOT ZIRA_MAKENSIS)
        message(STATUS "makensis not found: no installer target")
        return()
    endif()
    # A 64-bit installer where this NSIS has the 64-bit stubs (Debian's has; it is also what runs
    # under a 64-bit-only Wine), the 32-bit one elsewhere. The script is written for both.
    get_filename_component(nsis_bin "${ZIRA_MAKENSIS}" DIRECTORY)
    set(nsis_target x86-unicode)
    foreach(stubs IN ITEMS "${nsis_bin}/Stubs" "${nsis_bin}/../share/nsis/Stubs")
        if(EXISTS "${stubs}/lzma_solid-amd64-unicode")
            set(nsis_target amd64-unicode)
        endif()
    endforeach()
    set(ZIRA_NSIS_TARGET "${nsis_target}" CACHE STRING "NSIS target of the installer: amd64-unicode or x86-unicode")

    set(stage "${CMAKE_BINARY_DIR}/installer/stage")
    set(lists "${CMAKE_BINARY_DIR}/installer")
    set(output "${CMAKE_BINARY_DIR}/${ZIRA_EXECUTABLE_NAME}-${PROJECT_VERSION}-setup.exe")

    # Authenticode signatures (scripts/windows-sign.sh): every program staged, the uninstaller
    # while NSIS writes it, and the installer. The certificate is read from the environment of the
    # build step, so no secret enters the cache; without one, a test certificate in <build>/signing.
    find_program(ZIRA_OSSLSIGNCODE osslsigncode)
    find_program(ZIRA_OPENSSL openssl)
    find_program(ZIRA_BASH bash)
    set(can_sign OFF)
    if(ZIRA_OSSLSIGNCODE AND ZIRA_OPENSSL AND ZIRA_BASH)
        set(can_sign ON)
    endif()
    option(ZIRA_SIGN "Sign the programs, the installer and the uninstaller (osslsigncode)" ${can_sign})
    set(sign_programs "")
    set(sign_uninstaller "")
    set(sign_installer "")
    if(ZIRA_SIGN)
        if(NOT can_sign)
            message(FATAL_ERROR "ZIRA_SIGN needs osslsigncode, openssl and bash")
        endif()
        set(sign "${ZIRA_BASH}" "${PROJECT_SOURCE_DIR}/scripts/windows-sign.sh" "${CMAKE_BINARY_DIR}/signing")
        set(sign_programs COMMAND ${sign} "${stage}")
        set(sign_uninstaller "-DSIGN_COMMAND=\"${ZIRA_BASH}\" \"${PROJECT_SOURCE_DIR}/scripts/windows-sign.sh\" \"${CMAKE_BINARY_DIR}/signing\"")
        set(sign_installer COMMAND ${sign} "${output}")
    endif()

    add_custom_target(installer
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
        COMMAND ${CMAKE_COMMAND} --install "${CMAKE_BINARY_DIR}" --prefix "${stage}" --config $<CONFIG>
        ${sign_programs}
        COMMAND ${CMAKE_COMMAND} -DSTAGE_DIR=${stage} -DOUTPUT_DIR=${lists}
                -P "${PROJECT_SOURCE_DIR}/cmake/ZiraInstallerFiles.cmake"
        COMMAND "${ZIRA_MAKENSIS}" -V2 -INPUTCHARSET UTF8 ${sign_uninstaller}
                "-DZIRA_NSIS_TARGET=${ZIRA_NSIS_TARGET}"
                "-DPRODUCT_NAME=${ZIRA_PRODUCT_NAME}"
                "-DORGANISATION=${ZIRA_ORGANISATION}"
                "-DEXECUTABLE=${ZIRA_EXECUTABLE_NAME}.exe"
                "-DVERSION=${PROJECT_VERSION}"
                "-DICON=${PROJECT_SOURCE_DIR}/resources/windows/zira_device_discovery.ico"
                "-DFILES_LIST=${lists}/install_files.nsh"
                "-DUNINSTALL_LIST=${lists}/uninstall_files.nsh"
                "-DOUTFILE=${output}"
                "${PROJECT_SOURCE_DIR}/resources/windows/installer.nsi"
        ${sign_installer}
        BYPRODUCTS "${output}"
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        COMMENT "Packing ${output}"
        VERBATIM)
    add_dependencies(installer ${target})
endfunction()
