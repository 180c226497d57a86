#pragma once

#include "presentation/app/window_preparation.h"

#include <functional>
#include <memory>

class MainScreen;
class MyApp;
class QApplication;
class ServiceRegistry;
struct PageServices;

// The program's window as start-up builds it, over `registry`, which must already hold the
// ThemeController and must outlive the root: the root with MainScreen over `services` as its
// home page, run (the binding's services registered where the registry has none yet, the theme
// in effect, the page built inside the window), and the window's preparation started, so that it
// is sized, centred and shown once the event loop turns, on the displays that `displays` reports.
// The program, the widget tests and the screenshot tool all build the window here: what they look
// at is stacked as the user's is.
std::unique_ptr<MyApp> buildMainWindow(ServiceRegistry& registry, QApplication& app, PageServices services,
                                       DisplayLayoutSource displays = currentDisplayLayout);

// The page of a window built by buildMainWindow.
MainScreen& mainScreenOf(MyApp& root);

// The whole run of the program: sets up the application, hands over to a copy of the user's that
// is already running (which then shows its window) and ends at once if there is one, registers
// the theme, builds the window with the page over what `services` makes, and runs the event loop
// until the window is closed. Returns the event loop's exit code.
int runApplication(int argc, char** argv, const std::function<PageServices()>& services);
