#pragma once

#include "core/signal.h"

#include <QString>

// The icon in the system's notification area and the messages it pops up (a toast on Windows, a
// desktop notification elsewhere), behind an interface: the program uses Qt's tray, tests one
// that records what it was told. Widget-free, so that a controller may drive it.
class SystemTray {
public:
    // What the icon says at a glance.
    enum class Status { AllOnline, SomeOffline };

    virtual ~SystemTray() = default;

    // False where the desktop has no notification area at all (some Linux desktops): then there
    // is nothing to hide the window into.
    virtual bool isAvailable() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    virtual void setStatus(Status status, const QString& toolTip) = 0;
    // `title` and `message` are plain text; `warning` picks the warning look over the plain one.
    virtual void showMessage(const QString& title, const QString& message, bool warning) = 0;

    // The entries of the icon's menu ("Abrir", "Verificar agora", "Sair"); "Abrir" is also what
    // a click on the icon does.
    Signal<> openRequested;
    Signal<> checkNowRequested;
    Signal<> quitRequested;
};

// A desktop without a notification area.
class NoSystemTray : public SystemTray {
public:
    bool isAvailable() const override { return false; }
    void show() override {}
    void hide() override {}
    bool isShown() const override { return false; }
    void setStatus(Status, const QString&) override {}
    void showMessage(const QString&, const QString&, bool) override {}
};
