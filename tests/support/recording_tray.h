/*
 * Stands in for the system tray by storing what each override is told in public fields, which a
 * test can set or read directly.
 */
#pragma once

#include "presentation/shell/system_tray.h"

#include <QList>
#include <QString>

// A tray that shows nothing and remembers what it was told.
class RecordingTray : public SystemTray {
public:
    struct Message {
        QString title;
        QString message;
        bool warning = false;
    };

    bool isAvailable() const override { return available; }
    void show() override { shown = true; }
    void hide() override { shown = false; }
    bool isShown() const override { return shown; }
    void setStatus(Status s, const QString& tip) override {
        // Each call overwrites the last status and tip, whereas messages keep every call in order,
        // repeats included.
        status = s;
        toolTip = tip;
    }
    void showMessage(const QString& title, const QString& message, bool warning) override {
        messages.append({title, message, warning});
    }

    // show() does not consult this.
    bool available = true;
    bool shown = false;
    Status status = Status::AllOnline;
    QString toolTip;
    QList<Message> messages;
};
