#pragma once

#include "presentation/theme/page_palette.h"

#include <QWidget>

class EmptyStateIcon;
class MyEquipmentsController;
class QLabel;
class QPushButton;

// A line over the saved devices while the store keeps a list that could not be read: it says so
// and offers "Recuperar lista anterior" and "Descartar". It stays, across runs, until the user
// has the list back or lets it go; the banner that first told it is gone after a few seconds.
class SetAsideListBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetAsideListBar)

public:
    SetAsideListBar(MyEquipmentsController& controller, const PagePalette& palette,
                    QWidget* parent = nullptr);
    ~SetAsideListBar() override;

    void setPagePalette(const PagePalette& palette);
    QLabel* messageLabel() const { return _message; }
    QPushButton* recoverButton() const { return _recover; }
    QPushButton* discardButton() const { return _discard; }

signals:
    // Letting the list go is asked first, as deleting a group is.
    void discardRequested();

private:
    void _refresh();

    MyEquipmentsController& _controller;
    QWidget* _frame = nullptr;
    EmptyStateIcon* _icon = nullptr;
    QLabel* _message = nullptr;
    QPushButton* _recover = nullptr;
    QPushButton* _discard = nullptr;
};
