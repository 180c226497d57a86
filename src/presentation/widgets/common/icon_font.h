#pragma once

#include <QString>
#include <QStringView>

// Registers the program's embedded resources (the logo under ":/assets/logo.png", the icon font
// under ":/fonts/ZiraIcons.ttf" with its map of icon names) and loads the icon font. Safe to call
// again; needs a QGuiApplication. Start-up does it first (initZiraResources); the icon look-ups
// below do it themselves, so an icon never comes out blank for want of it.
void loadEmbeddedResources();

// The family name of the embedded icon font; empty if it could not be loaded.
QString materialIconFamily();

// The code point of the icon called `name` in the embedded icon font, or 0 for a name it lacks.
char32_t materialIconCodepoint(QStringView name);
