#include "core/display_text.h"

#include <QGuiApplication>
#include <QTest>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kFsi = u"\u2068"_s;
const QString kPdi = u"\u2069"_s;
const QString kHebrew = u"\u05E9\u05DC\u05D5\u05DD"_s;       // "shalom"
const QString kArabic = u"\u0645\u0631\u062D\u0628\u0627"_s; // "marhaba"
const QString kArabicDigits = u"\u0661\u0662\u0663"_s;       // 1 2 3 in Arabic-Indic digits
const QString kAttack = u"\u202Eevil\u202Dgpj.exe"_s;        // an override that makes it read "evilexe.jpg"

// Where each character of `text` is drawn, left to right on one line, laid out left to right
// as the window lays out its Portuguese texts.
QList<qreal> drawnAt(const QString& text) {
    QTextLayout layout(text);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<qreal> xs;
    for (qsizetype i = 0; i < text.size(); ++i)
        xs.append(line.cursorToX(int(i)));
    return xs;
}

} // namespace

class DisplayTextTest : public QObject {
    Q_OBJECT

private slots:
    void displayText_data() {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("shown");

        // Nothing to do: the same text back.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("ASCII") << u"Inversor 1 (sala) 10.0.0.5"_s << u"Inversor 1 (sala) 10.0.0.5"_s;
        QTest::newRow("accented Latin") << u"Câmara Fria ç"_s << u"Câmara Fria ç"_s;
        QTest::newRow("CJK") << u"設備 7"_s << u"設備 7"_s;
        QTest::newRow("outside the BMP, left to right") << u"pdu \U0001F600"_s << u"pdu \U0001F600"_s;

        // The explicit controls go, whatever they were meant to do, balanced or not.
        QTest::newRow("right-to-left override") << kAttack << u"evilgpj.exe"_s;
        QTest::newRow("override closed by PDF") << u"a\u202Ebc\u202Cd"_s << u"abcd"_s;
        QTest::newRow("left-to-right override") << u"\u202Dabc\u202C"_s << u"abc"_s;
        QTest::newRow("embeddings") << u"\u202Aab\u202C\u202Bcd\u202C"_s << u"abcd"_s;
        QTest::newRow("isolates") << u"\u2066a\u2069\u2067b\u2069\u2068c\u2069"_s << u"abc"_s;
        QTest::newRow("nested") << u"\u202E\u202A\u2067x\u2069\u202C\u202C"_s << u"x"_s;
        QTest::newRow("override never closed") << u"abc\u202E"_s << u"abc"_s;
        QTest::newRow("closers with nothing open") << u"\u202Cabc\u2069\u2069"_s << u"abc"_s;
        QTest::newRow("controls alone") << u"\u202E\u2067\u202C"_s << QString();
        QTest::newRow("an isolate wrapping Latin") << kFsi + u"pdu"_s + kPdi << u"pdu"_s;

        // Right-to-left letters and digits stay, in their order, isolated from what is beside them.
        QTest::newRow("Hebrew") << kHebrew << kFsi + kHebrew + kPdi;
        QTest::newRow("Arabic with a digit") << kArabic + u" 1"_s << kFsi + kArabic + u" 1"_s + kPdi;
        QTest::newRow("Arabic-Indic digits") << kArabicDigits << kFsi + kArabicDigits + kPdi;
        QTest::newRow("Hebrew under an override")
            << u"\u202D"_s + kHebrew + u"\u202C"_s << kFsi + kHebrew + kPdi;
        QTest::newRow("mixed, with a stray isolate")
            << u"PDU "_s + kHebrew + u"\u2067 2"_s << kFsi + u"PDU "_s + kHebrew + u" 2"_s + kPdi;
        QTest::newRow("outside the BMP, right to left")
            << u"\U00010800\U00010801"_s << kFsi + u"\U00010800\U00010801"_s + kPdi;

        // The marks stay with right-to-left letters and go without them.
        QTest::newRow("RLM with Hebrew") << kHebrew + u"\u200F!"_s << kFsi + kHebrew + u"\u200F!"_s + kPdi;
        QTest::newRow("ALM with Arabic") << kArabic + u"\u061C1"_s << kFsi + kArabic + u"\u061C1"_s + kPdi;
        QTest::newRow("RLM among digits") << u"\u200F1 \u200F2 \u200F3"_s << u"1 2 3"_s;
        QTest::newRow("LRM and ALM in Latin") << u"a\u200Eb\u061Cc"_s << u"abc"_s;
    }

    void displayText() {
        QFETCH(QString, received);
        QFETCH(QString, shown);
        const QString result = ::displayText(received);
        QCOMPARE(result, shown);
        // Shown twice, the same: an isolate it added is not taken for one that came in.
        QCOMPARE(::displayText(result), shown);
        // Text with nothing to change is handed back, not copied: every painted field comes here.
        if (received == shown)
            QCOMPARE(result.constData(), received.constData());
    }

    // What Qt draws of the result, not just its characters: the override's text reads in the
    // order it was sent, and a right-to-left name takes no neighbour into its run.
    void shownText_isDrawnInTheOrderItWasSent() {
        const QString shown = ::displayText(kAttack);
        const QList<qreal> xs = drawnAt(shown);
        QVERIFY2(std::is_sorted(xs.cbegin(), xs.cend()) && xs.first() < xs.last(), qPrintable(shown));
        // As received, the override turns "evil" around: the check above catches it.
        const QList<qreal> raw = drawnAt(kAttack);
        QVERIFY(!std::is_sorted(raw.cbegin(), raw.cend()));
    }

    void shownText_keepsItsDirectionToItself() {
        const QString before = u"Editar \""_s;
        const QString after = u"\" 10"_s;
        const auto digitRightOfName = [&](const QString& name) {
            const QString sentence = before + name + after;
            const QList<qreal> xs = drawnAt(sentence);
            const qsizetype digit = sentence.size() - 2;
            const auto nameXs = xs.mid(before.size(), name.size());
            return xs.at(digit) > *std::max_element(nameXs.cbegin(), nameXs.cend());
        };
        QVERIFY(digitRightOfName(::displayText(kHebrew)));
        // Unisolated, the Hebrew takes the quote and the number into its run, to its left.
        QVERIFY(!digitRightOfName(kHebrew));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    DisplayTextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "display_text_test.moc"
