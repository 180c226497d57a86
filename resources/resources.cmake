# Embeds the logo and the Material Icons font into zira_core. Included from src/CMakeLists.txt,
# after zira_core is defined: the generated source must belong to the directory of its target.

set(ZIRA_MATERIAL_ICONS_FONT
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
    CACHE FILEPATH "MaterialIcons-Regular.ttf to embed (Debian: fonts-material-design-icons-iconfont)")
set(zira_logo "${PROJECT_SOURCE_DIR}/resources/assets/logo.png")

if(NOT EXISTS "${ZIRA_MATERIAL_ICONS_FONT}")
    message(FATAL_ERROR
        "The Material Icons font is missing: ${ZIRA_MATERIAL_ICONS_FONT}\n"
        "Every icon of the program is drawn from it. On Debian install fonts-material-design-icons-iconfont "
        "(bash scripts/setup.sh does); elsewhere pass -DZIRA_MATERIAL_ICONS_FONT=<path to MaterialIcons-Regular.ttf>.")
endif()
if(NOT EXISTS "${zira_logo}")
    message(FATAL_ERROR "The logo is missing: ${zira_logo}. tools/draw_logo draws it.")
endif()

# rcc takes paths relative to the .qrc, so the files are gathered beside it. configure_file
# copies again, and re-runs this check, whenever one of them changes.
set(zira_resource_dir "${CMAKE_CURRENT_BINARY_DIR}/zira_resources")
configure_file("${ZIRA_MATERIAL_ICONS_FONT}" "${zira_resource_dir}/fonts/MaterialIcons-Regular.ttf" COPYONLY)
configure_file("${zira_logo}" "${zira_resource_dir}/assets/logo.png" COPYONLY)
foreach(zira_header_logo IN ITEMS logo_header.png logo_header@2x.png)
    configure_file("${PROJECT_SOURCE_DIR}/resources/assets/${zira_header_logo}"
                   "${zira_resource_dir}/assets/${zira_header_logo}" COPYONLY)
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/resources/zira_resources.qrc" "${zira_resource_dir}/zira_resources.qrc"
    COPYONLY)

# The plain (non-target) form: its registration is pulled in by Q_INIT_RESOURCE in
# initZiraResources(), which works the same for the program, the tests and the tools.
qt_add_resources(zira_resource_sources "${zira_resource_dir}/zira_resources.qrc")
target_sources(zira_core PRIVATE ${zira_resource_sources})
