#pragma once

#include "presentation/shell/system_tray.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The tray of the desktop through QSystemTrayIcon: the notification area on Windows and on Linux
// desktops that have one. Its messages are the desktop's own notifications (a toast on Windows 10
// and later). The icon and the menu are built when the tray is first shown, so a user who never
// turns the watch on never gets either.
class QtSystemTray : public SystemTray {
public:
    QtSystemTray();
    ~QtSystemTray() override;
    QtSystemTray(const QtSystemTray&) = delete;
    QtSystemTray& operator=(const QtSystemTray&) = delete;

    bool isAvailable() const override;
    void show() override;
    void hide() override;
    bool isShown() const override;
    void setStatus(Status status, const QString& toolTip) override;
    void showMessage(const QString& title, const QString& message, bool warning) override;

    // The menu of the icon, once it was built; for the screenshots.
    QMenu* menu() const { return _menu.get(); }

private:
    void _build();

    std::unique_ptr<QMenu> _menu;
    std::unique_ptr<QSystemTrayIcon> _icon;
    Status _status = Status::AllOnline;
};
