#pragma once

#include "presentation/shell/notice.h"
#include "presentation/theme/page_palette.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

// A modal dialog drawn inside the window: a dimmed barrier over the whole page that swallows
// every click, and on it a rounded card in the surface colour. A click on the barrier, outside
// the card, closes the dialog and does nothing else; so does Escape. Living inside the window
// keeps it on the page's screen, in its theme, and in a grab of the window.
//
// It opens with the keyboard in its first control that takes Tab, so that what the user types
// at once lands in the first field, and on closing hands the keyboard back to whatever had it
// when it opened (the row or the button it was opened from). While it is open it keeps the
// keyboard: Tab and Shift+Tab go round its own controls, the window's shortcuts stay silent, and
// the keyboard cannot be handed to the page under it, so no key acts on what the user cannot see.
class ModalDialog : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModalDialog)

public:
    ModalDialog(QWidget* page, const PagePalette& palette, int contentWidth);
    ~ModalDialog() override;

    QVBoxLayout* contentLayout() const { return _content; }
    QHBoxLayout* actionsLayout() const { return _actions; }
    const PagePalette& pagePalette() const { return _palette; }
    bool isOpen() const { return _open; }

    void present();
    void dismiss();

    // The button Enter presses when the control with the keyboard has no use for the key. A
    // button that has the keyboard takes Enter itself, so that Enter on "Cancelar" cancels.
    void setDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const { return _defaultButton; }

signals:
    // What the dialog wants the user told, for the page's banner.
    void noticeRequested(const SnackbarNotice& notice);

protected:
    void notify(const QString& title, const QString& message, bool isError = false) {
        emit noticeRequested(SnackbarNotice{.title = title, .message = message, .isError = isError});
    }

    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Clicks on the card stay on the card: they must not reach the barrier and close it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _place();
    void _ringButtons(const QList<QWidget*>& stops);
    // The controls Tab stops at, in the order it visits them.
    QList<QWidget*> _tabStops() const;
    // Whether this is the dialog on top, among those open in the window.
    bool _isTopmost() const;
    void _onFocusChanged(QWidget* now);

    PagePalette _palette;
    QPointer<QWidget> _window;
    QWidget* _barrier = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _content = nullptr;
    QHBoxLayout* _actions = nullptr;
    QPointer<QPushButton> _defaultButton;
    // What had the keyboard when the dialog opened; it gets it back when the dialog closes.
    QPointer<QWidget> _returnFocusTo;
    // The control of this dialog that last had the keyboard; it gets it back if the page takes it.
    QPointer<QWidget> _lastFocus;
    QMetaObject::Connection _focusWatch;
    // A click on the barrier is a press and a release on it: a release alone, of a press that
    // began on something else (a banner that left under the pointer), closes nothing.
    bool _barrierPressed = false;
    // The last press while open was a key's, not a mouse button's.
    bool _keyboardInUse = false;
    bool _open = false;
    // The card's width when the window has room for it.
    int _width = 0;
};
