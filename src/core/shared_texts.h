#pragma once

#include <QSet>
#include <QString>

// One copy of each text that many records repeat (a group's id, a model, "http", the same
// address), handed out in place of equal copies while a long list is read: a hundred thousand
// records then hold such a text once, not once each. Meant to live as long as one read.
class SharedTexts {
public:
    // The copy already handed out for an equal text, or `text` itself, kept from now on.
    QString share(const QString& text) {
        const auto found = _texts.constFind(text);
        if (found != _texts.cend())
            return *found;
        _texts.insert(text);
        return text;
    }

private:
    QSet<QString> _texts;
};
