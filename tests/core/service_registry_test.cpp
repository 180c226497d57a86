/*
 * Checks that a registry keyed by type builds services on first request, shares one instance of
 * each, and runs controller hooks at the right moments. Panel and Sidebar append the steps of
 * their life to a Recorder that the test owns, and the tests compare that list with the expected
 * order. Controllers reach the Recorder by reference, even while the registry is being destroyed,
 * so the Recorder must be declared before the registry. Each test makes its own registry, so no
 * registration carries over to the next.
 */
#include "core/service_registry.h"

#include <QTest>

namespace {

struct Recorder {
    QStringList events;
};

class Engine {
public:
    // Makes Engine polymorphic: dynamic_cast needs that to find an EngineImpl behind an Engine
    // pointer.
    virtual ~Engine() = default;
};
class EngineImpl : public Engine {};

class Panel : public Controller {
public:
    explicit Panel(Recorder& recorder, QString name = {})
        : _recorder(recorder)
        , _name(std::move(name)) {
        // Logged from the constructor, so the list tells building apart from the later onInit
        // call.
        _recorder.events.append(_named(QStringLiteral("built")));
    }
    void onInit() override { _recorder.events.append(_named(QStringLiteral("init"))); }
    void onClose() override { _recorder.events.append(_named(QStringLiteral("close"))); }

private:
    // With the name "panel", "close" becomes "panel close"; without a name the event stays bare,
    // which is enough where only one controller writes.
    QString _named(const QString& event) const { return _name.isEmpty() ? event : _name + u' ' + event; }

    Recorder& _recorder;
    QString _name;
};

// A second controller type, so that the registry holds two.
class Sidebar : public Panel {
public:
    using Panel::Panel;
};

struct Unregistered {};

} // namespace

class ServiceRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void lazyPut_buildsOnFirstFindOnly_andSharesTheInstance() {
        ServiceRegistry registry;
        int builds = 0;
        registry.lazyPut<Engine>([&] {
            ++builds;
            return std::make_shared<EngineImpl>();
        });
        // Registering alone must not run the builder; only the first find may raise the count.
        QCOMPARE(builds, 0);
        QVERIFY(!registry.isCreated<Engine>());
        const auto first = registry.find<Engine>();
        const auto second = registry.find<Engine>();
        QCOMPARE(builds, 1);
        QCOMPARE(first.get(), second.get());
        QVERIFY(dynamic_cast<EngineImpl*>(first.get()));
    }

    void lazyPut_typeAlreadyRegistered_keepsTheFirstRegistration() {
        ServiceRegistry registry;
        auto original = std::make_shared<EngineImpl>();
        registry.lazyPut<Engine>([original] { return original; });
        registry.lazyPut<Engine>([] { return std::make_shared<EngineImpl>(); });
        QCOMPARE(registry.find<Engine>().get(), original.get());
        // The find above has already built the instance, so put must return that one and not the
        // object passed in.
        QCOMPARE(registry.put<Engine>(std::make_shared<EngineImpl>()).get(), original.get());
    }

    void controller_hooks_initBeforeHandedOut_closeOnRemoval() {
        Recorder recorder; // outlives the registry, which closes its controllers when it ends
        ServiceRegistry registry;
        registry.lazyPut<Panel>([&] { return std::make_shared<Panel>(recorder); });
        registry.find<Panel>();
        recorder.events.append(QStringLiteral("handed out"));
        // The instance exists by now, so this find must add neither "built" nor "init" to the
        // list.
        registry.find<Panel>();
        QVERIFY(registry.remove<Panel>());
        QCOMPARE(recorder.events, (QStringList{QStringLiteral("built"), QStringLiteral("init"),
                                               QStringLiteral("handed out"), QStringLiteral("close")}));
        QVERIFY(!registry.isRegistered<Panel>());
    }

    void registryEnds_closesBuiltControllers_latestFirst_neverBuiltOnesNot() {
        Recorder recorder;
        {
            ServiceRegistry registry;
            registry.lazyPut<Panel>(
                [&] { return std::make_shared<Panel>(recorder, QStringLiteral("panel")); });
            registry.lazyPut<Sidebar>([&] {
                // Built from the panel: it must close before the panel does.
                registry.find<Panel>();
                return std::make_shared<Sidebar>(recorder, QStringLiteral("sidebar"));
            });
            registry.lazyPut<Engine>([] { return std::make_shared<EngineImpl>(); });
            // Runs the sidebar's builder, which first finds the panel. The panel is therefore
            // complete before the sidebar, and closing in reverse order lets the sidebar go while
            // the panel still lives.
            registry.find<Sidebar>();
            // Drops the "built" and "init" entries, so that the comparison after the block sees
            // only what the registry's end adds.
            recorder.events.clear();
        }
        QCOMPARE(recorder.events,
                 (QStringList{QStringLiteral("sidebar close"), QStringLiteral("panel close")}));

        recorder.events.clear();
        {
            ServiceRegistry registry;
            registry.lazyPut<Panel>([&] { return std::make_shared<Panel>(recorder); });
            registry.put(std::make_shared<Sidebar>(recorder, QStringLiteral("sidebar")));
            registry.remove<Sidebar>();
        }
        // The removed one closed once, on removal; the unbuilt one never.
        QCOMPARE(recorder.events,
                 (QStringList{QStringLiteral("sidebar built"), QStringLiteral("sidebar init"),
                              QStringLiteral("sidebar close")}));
    }

    void put_initialisesAtOnce() {
        Recorder recorder; // outlives the registry, which closes its controllers when it ends
        ServiceRegistry registry;
        registry.put(std::make_shared<Panel>(recorder));
        QCOMPARE(recorder.events, (QStringList{QStringLiteral("built"), QStringLiteral("init")}));
    }

    void remove_neverBuilt_runsNoHook() {
        Recorder recorder; // outlives the registry, which closes its controllers when it ends
        ServiceRegistry registry;
        registry.lazyPut<Panel>([&] { return std::make_shared<Panel>(recorder); });
        QVERIFY(registry.remove<Panel>());
        QVERIFY(recorder.events.isEmpty());
    }

    void find_unregisteredType_raisesErrorNamingIt() {
        ServiceRegistry registry;
        try {
            registry.find<Unregistered>();
            QFAIL("no error raised");
        } catch (const UnregisteredServiceError& error) {
            // Looks for the name as a part of the message, so the wording around it may change
            // freely.
            QVERIFY2(std::string_view(error.what()).find("Unregistered") != std::string_view::npos,
                     error.what());
        }
    }

    void find_builderRequestsOtherTypes_buildsDepthFirst() {
        ServiceRegistry registry;
        QStringList order;
        registry.lazyPut<EngineImpl>([&] {
            order.append(QStringLiteral("engine"));
            return std::make_shared<EngineImpl>();
        });
        registry.lazyPut<Engine>([&] {
            // Calls find while the outer find is still running, so the registry must allow nested
            // requests for other types. "engine" is therefore logged before "outer".
            auto inner = registry.find<EngineImpl>();
            order.append(QStringLiteral("outer"));
            return std::shared_ptr<Engine>(inner);
        });
        registry.find<Engine>();
        QCOMPARE(order, (QStringList{QStringLiteral("engine"), QStringLiteral("outer")}));
    }

    void find_builderRequestsItself_raisesInsteadOfRecursing() {
        ServiceRegistry registry;
        registry.lazyPut<Engine>([&] { return registry.find<Engine>(); });
        // Accepts any exception derived from std::logic_error. Without the registry noticing the
        // cycle, the builder would call itself until the stack ran out.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.find<Engine>());
    }
};

QTEST_GUILESS_MAIN(ServiceRegistryTest)
#include "service_registry_test.moc"
