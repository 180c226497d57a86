#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The descendant of `parent` of type T with the object name `name`. A test that asks for a part
// the window does not have cannot go on, so a missing one stops the test with its name.
template <typename T> T* child(const QObject* parent, const QString& name) {
    T* found = parent ? parent->findChild<T*>(name) : nullptr;
    if (!found)
        qFatal("No %s named \"%s\"", T::staticMetaObject.className(), qPrintable(name));
    return found;
}
