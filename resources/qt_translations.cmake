# Embeds Qt's own Portuguese translations (qtbase_pt_BR.qm) into a target, for
# presentation/app/qt_translations. Embedded rather than shipped beside the program, so that the
# program speaks Portuguese however it is started: installed, from the build tree, in the tests.
# The .qm files are the same on every platform; Debian's qt6-translations-l10n has them.

set(ZIRA_QT_TRANSLATIONS_DIR "" CACHE PATH "Folder holding Qt's qtbase_pt_BR.qm (default: the Qt in use's own)")

function(zira_embed_qt_translations target)
    set(candidates "${ZIRA_QT_TRANSLATIONS_DIR}")
    if(DEFINED QT6_INSTALL_PREFIX AND DEFINED QT6_INSTALL_TRANSLATIONS)
        list(APPEND candidates "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}")
    endif()
    if(DEFINED QT6_INSTALL_PREFIX)
        list(APPEND candidates "${QT6_INSTALL_PREFIX}/translations/Qt6") # vcpkg
    endif()
    if(QT_HOST_PATH)
        list(APPEND candidates "${QT_HOST_PATH}/share/qt6/translations") # cross builds on Debian
    endif()
    set(found "")
    foreach(dir IN LISTS candidates)
        if(dir AND EXISTS "${dir}/qtbase_pt_BR.qm")
            set(found "${dir}/qtbase_pt_BR.qm")
            break()
        endif()
    endforeach()
    if(NOT found)
        message(FATAL_ERROR
            "Qt's Portuguese translation qtbase_pt_BR.qm was not found (looked in: ${candidates}).\n"
            "Debian: install qt6-translations-l10n (bash scripts/setup.sh does); vcpkg: the qttranslations "
            "port; elsewhere pass -DZIRA_QT_TRANSLATIONS_DIR=<folder>.")
    endif()

    set(dir "${CMAKE_CURRENT_BINARY_DIR}/zira_qt_translations")
    configure_file("${found}" "${dir}/i18n/qtbase_pt_BR.qm" COPYONLY)
    file(WRITE "${dir}/zira_qt_translations.qrc.in"
        "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/\">\n"
        "        <file>i18n/qtbase_pt_BR.qm</file>\n    </qresource>\n</RCC>\n")
    configure_file("${dir}/zira_qt_translations.qrc.in" "${dir}/zira_qt_translations.qrc" COPYONLY)
    qt_add_resources(sources "${dir}/zira_qt_translations.qrc")
    target_sources(${target} PRIVATE ${sources})
endfunction()
