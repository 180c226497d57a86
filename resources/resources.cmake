# Embeds the logo and the icon font into zira_presentation. Included from
# src/presentation/CMakeLists.txt, after zira_presentation is defined: the generated source must
# belong to the directory of its target.

set(zira_icon_font "${PROJECT_SOURCE_DIR}/resources/fonts/ZiraIcons.ttf")
set(zira_icon_codepoints "${PROJECT_SOURCE_DIR}/resources/fonts/ZiraIcons.codepoints")
set(zira_logo "${PROJECT_SOURCE_DIR}/resources/assets/logo.png")

# The icon font is a subset of Material Symbols made by tools/icon_font/make_icon_font.py, which
# also writes this value. A checkout that altered the file (a line-ending filter, a large-file
# pointer, a bad merge) would otherwise build a program whose icons are blank.
set(ZIRA_ICON_FONT_SHA256 "0095bddd7108d7fae59810ceb4f7ff699e32ded9401895bc01c791f12015b5ff")

foreach(required IN ITEMS "${zira_icon_font}" "${zira_icon_codepoints}" "${zira_logo}")
    if(NOT EXISTS "${required}")
        message(FATAL_ERROR "Missing from the source tree: ${required}")
    endif()
endforeach()
file(SHA256 "${zira_icon_font}" zira_icon_font_sha256)
if(NOT zira_icon_font_sha256 STREQUAL ZIRA_ICON_FONT_SHA256)
    message(FATAL_ERROR
        "The icon font ${zira_icon_font} is not the committed one.\n"
        "  expected SHA-256 ${ZIRA_ICON_FONT_SHA256}\n"
        "  found    SHA-256 ${zira_icon_font_sha256}\n"
        "Restore it from git (git checkout -- resources/fonts), or, after changing "
        "tools/icon_font/icons.txt, regenerate it with tools/icon_font/make_icon_font.py, which "
        "updates the expected value in resources/resources.cmake.")
endif()

# rcc takes paths relative to the .qrc, so the files are gathered beside it. configure_file
# copies again, and re-runs this check, whenever one of them changes.
set(zira_resource_dir "${CMAKE_CURRENT_BINARY_DIR}/zira_resources")
configure_file("${zira_icon_font}" "${zira_resource_dir}/fonts/ZiraIcons.ttf" COPYONLY)
configure_file("${zira_icon_codepoints}" "${zira_resource_dir}/fonts/ZiraIcons.codepoints" COPYONLY)
configure_file("${zira_logo}" "${zira_resource_dir}/assets/logo.png" COPYONLY)
foreach(zira_header_logo IN ITEMS logo_header.png logo_header@2x.png)
    configure_file("${PROJECT_SOURCE_DIR}/resources/assets/${zira_header_logo}"
                   "${zira_resource_dir}/assets/${zira_header_logo}" COPYONLY)
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/resources/zira_resources.qrc" "${zira_resource_dir}/zira_resources.qrc"
    COPYONLY)

# The plain (non-target) form: its registration is pulled in by Q_INIT_RESOURCE in
# loadEmbeddedResources() (widgets/common/icon_font.cpp), which works the same for the program,
# the tests and the tools.
qt_add_resources(zira_resource_sources "${zira_resource_dir}/zira_resources.qrc")
target_sources(zira_presentation PRIVATE ${zira_resource_sources})
