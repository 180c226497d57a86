#pragma once

#include "presentation/theme/page_palette.h"

#include <QLineEdit>

class QAction;

// The search over the found devices: a rounded field with a magnifier, a button that empties
// it, and a ring in the accent while it has the focus. Escape empties it too; Down and Enter
// hand the keyboard on to the rows. It keeps no search of its own: each edit asks for one, and
// the page shows the controller's text in it.
class DeviceSearchField : public QLineEdit {
    Q_OBJECT

public:
    static inline const QString kPlaceholder = QStringLiteral("Buscar por nome, IP, MAC ou modelo");
    static inline const QString kClearLabel = QStringLiteral("Limpar busca");
    static inline const QString kSearchLabel = QStringLiteral("Buscar");

    explicit DeviceSearchField(QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    // Shows `text` unless it is already shown, so that the caret stays where the user left it.
    void showSearch(const QString& text);

    QSize sizeHint() const override;

signals:
    void searchRequested(const QString& text);
    void resultsFocusRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void _clear();
    void _updateClearAction();

    PagePalette _palette = PagePalette::forTheme(true);
    QAction* _searchIcon = nullptr;
    QAction* _clearAction = nullptr;
};
