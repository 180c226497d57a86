// The set-aside side of MyEquipmentsController: stored lists that could not be read are copied
// aside, offered back, and recovered or let go at the user's word.

#include "data/datasources/equipment_storage_datasource.h"
#include "data/models/backup_contents.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/shell/notice.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kErrorTitle = u"Erro"_s;
const QString kUnreadableMessage =
    u"Não foi possível ler os dispositivos salvos. Uma cópia dos dados foi guardada e nada foi apagado."_s;
const QString kRecoverAction = u"Recuperar"_s;
const QString kRecoveredTitle = u"Dados Recuperados"_s;
const QString kRecoveredMessage =
    u"%1 grupo(s) e %2 dispositivo(s) recuperados; %3 registro(s) não puderam ser lidos."_s;
const QString kNothingRecovered = u"Nada foi recuperado: "_s;
const QString kLeftBehindMessage = u" %1 grupo(s) ficaram de fora por passar de %2 grupos: %3."_s;
const QString kMovedMessage = u" Os %1 dispositivo(s) desses grupos foram para \"%2\"."_s;
const QString kCopyKeptMessage = u" A lista anterior continua guardada em \"Meus Dispositivos\"."_s;
// The banner names a few of the groups left behind, each cut short: a list of hundreds would
// push everything else out of it.
constexpr qsizetype kNamedGroups = 3;
constexpr qsizetype kNameLength = 40;
const QString kMoreGroups = u" e mais %1"_s;

QString namedGroups(const QStringList& names) {
    QStringList quoted;
    for (qsizetype i = 0; i < std::min(names.size(), kNamedGroups); ++i) {
        const QString& name = names.at(i);
        quoted.append(u'"' + (name.size() > kNameLength ? name.left(kNameLength - 1) + u'…' : name) + u'"');
    }
    QString text = quoted.join(u", "_s);
    if (names.size() > kNamedGroups)
        text += kMoreGroups.arg(names.size() - kNamedGroups);
    return text;
}

} // namespace

void MyEquipmentsController::_keepUnreadableData(const QStringList& keys) {
    // Whatever could not be read is copied aside before any save can replace it.
    QStringList copies;
    for (const auto& key : keys) {
        try {
            const QString copy = _storage.keepUnreadableCopy(key);
            if (!copy.isEmpty())
                copies.append(copy);
        } catch (const std::exception&) {
        }
    }
    _refreshSetAside();
    if (copies.isEmpty())
        return;
    SnackbarNotice notice;
    notice.title = kErrorTitle;
    notice.message = kUnreadableMessage;
    notice.isError = true;
    notice.actionLabel = kRecoverAction;
    notice.action = [this, alive = _lifetime.watch(), copies] {
        if (!alive.expired())
            recoverUnreadableData(copies);
    };
    notify(std::move(notice));
}

void MyEquipmentsController::_refreshSetAside() {
    QStringList copies;
    try {
        copies = _storage.setAsideCopies();
    } catch (const std::exception&) {
        // A store that cannot even list its keys has nothing to offer.
    }
    if (copies == _setAsideCopies)
        return;
    _setAsideCopies = std::move(copies);
    emit setAsideCopiesChanged();
}

QCoro::Task<> MyEquipmentsController::recoverSetAsideLists() {
    // In a statement of its own: GCC 12 destroys twice a temporary that lives across a suspension.
    QCoro::Task<> recovering = recoverUnreadableData(_setAsideCopies);
    co_await std::move(recovering);
}

QCoro::Task<bool> MyEquipmentsController::discardSetAsideLists() {
    const auto alive = _lifetime.watch();
    std::optional<QString> failure;
    try {
        QCoro::Task<> discarding = _storage.discardCopies(_setAsideCopies);
        co_await std::move(discarding);
    } catch (const PreferenceStoreError& error) {
        failure = error.message();
    }
    if (alive.expired())
        co_return !failure;
    _refreshSetAside();
    if (failure)
        notify(kSaveRefusedTitle, kSaveRefusedMessage + *failure, true);
    co_return !failure;
}

QCoro::Task<> MyEquipmentsController::recoverUnreadableData(QStringList copyKeys) {
    const auto alive = _lifetime.watch();
    // Reading a long list takes a while: it is read beside the event loop, as a backup is.
    auto promise = std::make_shared<QPromise<std::shared_ptr<EquipmentStorageDatasource::Recovered>>>();
    QFuture<std::shared_ptr<EquipmentStorageDatasource::Recovered>> reading = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, copies = _storage.rawValues(copyKeys)] {
        promise->addResult(std::make_shared<EquipmentStorageDatasource::Recovered>(
            EquipmentStorageDatasource::readableRecords(copies)));
        promise->finish();
    });
    const std::shared_ptr<EquipmentStorageDatasource::Recovered> recovered = co_await reading;
    if (alive.expired())
        co_return;
    auto contents = std::make_shared<BackupContents>();
    contents->hasGroupsAndEquipments = true;
    contents->groups = std::move(recovered->groups);
    contents->equipments = std::move(recovered->equipments);
    const int unreadable = recovered->unreadable;
    // What fits comes back, never nothing because of what does not; the lists as they are now
    // are kept whole.
    QCoro::Task<Merged> merging = _mergeAndStore(std::move(contents), true);
    const Merged merged = co_await std::move(merging);
    if (alive.expired())
        co_return;
    if (merged.refusal) {
        if (merged.storeRefused)
            notify(kSaveRefusedTitle, kSaveRefusedMessage + *merged.refusal, true);
        else
            notify(kErrorTitle, kNothingRecovered + *merged.refusal, true);
        co_return;
    }
    QString message = kRecoveredMessage.arg(merged.newGroups).arg(merged.newEquipments).arg(unreadable);
    if (!merged.leftBehindGroups.isEmpty()) {
        message += kLeftBehindMessage.arg(merged.leftBehindGroups.size())
                       .arg(EquipmentGroup::kMaxGroups)
                       .arg(namedGroups(merged.leftBehindGroups));
        if (merged.movedFromLeftBehind > 0)
            message += kMovedMessage.arg(merged.movedFromLeftBehind).arg(merged.leftBehindHome);
    }
    // A copy goes only once everything in it is back: what could not be read or did not fit
    // stays on offer until the user lets it go.
    const bool complete = unreadable == 0 && merged.leftBehindGroups.isEmpty();
    if (complete) {
        try {
            QCoro::Task<> discarding = _storage.discardCopies(copyKeys);
            co_await std::move(discarding);
        } catch (const PreferenceStoreError&) {
            // The lists are stored; the copy stays on offer, which loses nothing.
        }
        if (alive.expired())
            co_return;
    } else {
        message += kCopyKeptMessage;
    }
    _refreshSetAside();
    notify(kRecoveredTitle, message);
}
