#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// One notice for the banner: a title, a message, and the red error style or the green one; and,
// for some, a button that does something about it.
struct SnackbarNotice {
    QString title;
    QString message;
    bool isError = false;
    QString actionLabel{};
    std::function<void()> action{};
    // Stays on show until the user clicks or swipes it away: a trouble that lasts. It steps
    // aside for a notice that comes after it and returns once that one has gone.
    bool staysUntilDismissed = false;
};

// The banner of a change the store refused, the same wherever it happens: the title, and the
// start of the message, which the store's reason ends.
inline const QString kSaveRefusedTitle = QStringLiteral("Erro ao Salvar");
inline const QString kSaveRefusedMessage = QStringLiteral("A alteração não foi salva: ");

// The two tabs of the page, as the page tells the controllers which one is on show.
namespace PageTabs {
inline constexpr int kDiscovery = 0; // "Encontrar Dispositivos"
inline constexpr int kMyDevices = 1; // "Meus Dispositivos"
} // namespace PageTabs

// A controller that may want the user told something. It emits each notice as a signal, which the
// page connects to its banner (MainScreen::showSnackbar). Notices given before anything listens
// wait for the first listener, so that nothing said while the window is being built is lost.
class NoticeSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void noticeRequested(const SnackbarNotice& notice);

protected:
    void notify(SnackbarNotice notice);
    // A notice without a button.
    void notify(const QString& title, const QString& message, bool isError = false);

    void connectNotify(const QMetaMethod& signal) override;

private:
    QList<SnackbarNotice> _waiting;
};
