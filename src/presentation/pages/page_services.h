#pragma once

#include <memory>

class Browser;
class FileDialogs;
class ImageLoader;
class SystemTray;

// What the page hands work to outside the program: the browser, the picture server, and the
// save dialog of the found-devices list (the platform's own when none is given).
struct PageServices {
    std::shared_ptr<Browser> browser;
    std::shared_ptr<ImageLoader> images;
    std::shared_ptr<FileDialogs> files;
    // The notification area, for the background watch; none means a desktop without one.
    std::shared_ptr<SystemTray> tray{};
};
