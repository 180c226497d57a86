#pragma once

// What start-up sets up before any window: the embedded resources and the icon font
// (loadEmbeddedResources) and Qt's own Portuguese texts (installQtTranslations). Safe to call
// again; needs a QGuiApplication. The program, the screenshots and every test that draws the
// page go through it.
void initZiraResources();
