#pragma once

#include "core/subscription.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QApplication;
class ServiceRegistry;

// The application root: the one window, the home page inside it, and the theme in effect. The
// theme follows ThemeController::isDarkMode for the whole run.
class MyApp {
public:
    // A theme change shows at once; the old look fades out over this time on top of it.
    static constexpr std::chrono::milliseconds kThemeFadeDuration{200};

    using HomePageFactory = std::function<QWidget*()>;

    // Builds the (still empty, hidden) window. `registry` must outlive the root.
    MyApp(ServiceRegistry& registry, QApplication& app, HomePageFactory homePage);
    ~MyApp();
    MyApp(const MyApp&) = delete;
    MyApp& operator=(const MyApp&) = delete;

    // Registers the services of the page, puts the stored theme into effect and builds the home
    // page, in that order; the registered ThemeController must exist by then. Only the first
    // call does anything: the binding runs once for the whole run.
    void run();

    QWidget& window() { return *_window; }
    // The page the factory built; null before run().
    QWidget* homePage() const { return _homePage; }
    bool isDarkThemeInEffect() const { return _darkInEffect; }
    // The picture of the old theme while it fades out; null otherwise.
    QLabel* fadeOverlay() const { return _fadeOverlay; }

private:
    void _switchTheme(bool dark);
    void _startCrossFade();

    ServiceRegistry& _registry;
    QApplication& _app;
    HomePageFactory _homePageFactory;
    std::unique_ptr<QWidget> _window;
    QPointer<QWidget> _homePage;
    QPointer<QLabel> _fadeOverlay;
    bool _darkInEffect = true;
    bool _started = false;
    Subscription _themeWatch;
};
