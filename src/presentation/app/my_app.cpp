#include "presentation/app/my_app.h"

#include "core/service_registry.h"
#include "presentation/app/window_preparation.h"
#include "presentation/bindings/device_binding.h"
#include "presentation/controllers/theme_controller.h"
#include "presentation/theme/app_theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QWidget>

MyApp::MyApp(ServiceRegistry& registry, QApplication& app, HomePageFactory homePage)
    : _registry(registry)
    , _app(app)
    , _homePageFactory(std::move(homePage))
    , _window(std::make_unique<QWidget>()) {
    _window->setWindowTitle(kWindowTitle);
    auto* layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// The watch goes first (declared last), so no theme change reaches a half-destroyed root.
MyApp::~MyApp() = default;

void MyApp::run() {
    if (_started)
        return;
    _started = true;
    DeviceBinding(_registry).dependencies();

    const auto themeController = _registry.find<ThemeController>();
    _darkInEffect = themeController->isDarkMode().value();
    applyAppTheme(_app, _darkInEffect);
    _themeWatch = themeController->isDarkMode().observe([this](const bool& dark) { _switchTheme(dark); });

    // Built after the theme is in effect, so that its first frame already has the right colours.
    _homePage = _homePageFactory();
    if (_homePage)
        _window->layout()->addWidget(_homePage);
}

void MyApp::_switchTheme(bool dark) {
    if (dark == _darkInEffect)
        return;
    if (_window->isVisible())
        _startCrossFade();
    _darkInEffect = dark;
    applyAppTheme(_app, dark);
}

void MyApp::_startCrossFade() {
    // A picture of the window as it is now, the previous fade included if one is still running,
    // laid over the window in the new theme and faded out.
    const QPixmap before = _window->grab();
    delete _fadeOverlay;

    auto* overlay = new QLabel(_window.get());
    overlay->setPixmap(before);
    overlay->setGeometry(_window->rect());
    // Clicks during the fade reach the page underneath, which is already the live one.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* effect = new QGraphicsOpacityEffect(overlay);
    effect->setOpacity(1.0);
    overlay->setGraphicsEffect(effect);

    auto* fade = new QPropertyAnimation(effect, "opacity", overlay);
    fade->setDuration(int(kThemeFadeDuration.count()));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);

    overlay->show();
    overlay->raise();
    _fadeOverlay = overlay;
    fade->start();
}
