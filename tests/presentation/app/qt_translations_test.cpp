#include "presentation/app/zira_resources.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// What Qt itself draws (context menus, standard buttons) speaks the program's language once the
// program's resources are set up, whatever the machine's language.
class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        initZiraResources();
    }

    void textFieldMenu_isPortuguese() {
        QLineEdit field(u"192.168.0.20"_s);
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        // As read: without the mnemonic marks, and without the shortcut that some platforms show
        // after a tab.
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator())
                texts.append(action->text().section(u'\t', 0, 0).remove(u'&'));
        }
        const QString shown = texts.join(u" | "_s);
        QVERIFY2(texts.contains(u"Copiar"_s), qPrintable(shown));
        QVERIFY2(texts.contains(u"Colar"_s), qPrintable(shown));
        QVERIFY2(!texts.contains(u"Copy"_s) && !texts.contains(u"Paste"_s), qPrintable(shown));
    }

    void standardCancelButton_isPortuguese() {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"Cancelar"_s);
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
