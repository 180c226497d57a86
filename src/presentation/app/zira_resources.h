#pragma once

#include <QString>

// Registers the program's embedded resources (the logo under ":/assets/logo.png", the icon font
// under ":/fonts/MaterialIcons-Regular.ttf") and loads the icon font. Safe to call again; needs
// a QGuiApplication. Also installs Qt's own Portuguese texts (installQtTranslations). The
// program and every test that draws icons or the logo go through it.
void initZiraResources();

// The family name of the embedded icon font; empty if it could not be loaded.
QString materialIconFamily();
