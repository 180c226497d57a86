#pragma once

#include <functional>

class QWidget;
class ServiceRegistry;

// The whole run of the program: sets up the application, registers the theme, builds the root
// with the page that `homePage` makes, shows the window and runs the event loop until the
// window is closed. Returns the event loop's exit code.
int runApplication(int argc, char** argv, std::function<QWidget*(ServiceRegistry&)> homePage);
