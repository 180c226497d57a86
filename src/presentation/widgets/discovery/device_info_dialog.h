#pragma once

#include "domain/entities/device.h"
#include "presentation/widgets/common/modal_dialog.h"

#include <QCoro/QCoroTask>

#include <memory>

class ImageLoader;
class QLabel;
class QStackedWidget;

// Everything a reply told about one device, with a picture of its model.
class DeviceInfoDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceInfoDialog)

public:
    DeviceInfoDialog(QWidget* page, const PagePalette& palette, const Device& device,
                     std::shared_ptr<ImageLoader> images);

    enum class PictureState { Loading, Shown, Unavailable };
    PictureState pictureState() const { return _pictureState; }
    // The label and value texts of the info lines, in order, as shown: each text the device
    // sent through displayText.
    QList<QPair<QString, QString>> infoLines() const;

    static QString modelLine(const Device& device);
    // The adapter the reply came in by and our address on it: "Ethernet 2 (192.168.10.5)".
    static QString adapterLine(const Device& device);

private:
    QCoro::Task<> _loadPicture(QString url);
    QWidget* _buildPictureBox();
    QWidget* _buildInfoRow(const QString& label, const QString& value);
    void _showPicture(const QImage& image);
    void _showUnavailable();

    std::shared_ptr<ImageLoader> _images;
    PictureState _pictureState = PictureState::Loading;
    QStackedWidget* _picture = nullptr;
    QLabel* _image = nullptr;
    QList<QPair<QString, QString>> _lines;
};
