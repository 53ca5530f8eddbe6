// The questions of the program as the user meets them: a message box with one button per answer,
// each with its access letter, the described text as its first line, and Esc for the way out.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "Binding.h"
#include "Recording.h"

namespace tess {

class QuestionBoxTest : public QObject {
    Q_OBJECT

    // Answers the next modal message box with `act` once it is up, noting its text and buttons.
    void answerNextBox(std::function<void(QMessageBox*)> act, QString* text, QStringList* buttons) {
        QTimer::singleShot(0, this, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            *text = box->text();
            for (QAbstractButton* b : box->buttons()) buttons->append(b->text());
            act(box);
        });
    }

  private slots:
    void questionButtonsAndEsc_data() {
        QTest::addColumn<QString>("press");  // a button's text, or "Esc"
        QTest::addColumn<int>("answer");
        QTest::newRow("Replace") << "Replace" << 0;
        QTest::newRow("Cancel") << "Cancel" << 1;
        QTest::newRow("Esc is Cancel") << "Esc" << 1;
    }
    void questionButtonsAndEsc() {
        QFETCH(QString, press);
        QFETCH(int, answer);
        testing::TempDir dir;
        ui::App app(dir.path());
        QString text;
        QStringList buttons;
        answerNextBox(
            [press](QMessageBox* box) {
                if (press == "Esc") {
                    QTest::keyClick(box, Qt::Key_Escape);
                    return;
                }
                for (QAbstractButton* b : box->buttons())
                    if (QString(b->text()).remove(QLatin1Char('&')) == press) b->click();
            },
            &text, &buttons);
        const int got = app.platform.Ask("The file already exists!!!!\n\"p.txt\"\nReplace it?",
                                         {"Replace", "Cancel"});
        QCOMPARE(got, answer);
        QCOMPARE(text.section('\n', 0, 0), QStringLiteral("The file already exists!!!!"));
        buttons.sort();
        // Each answer has its access letter, the first one not taken (Alt+R, Alt+C).
        QCOMPARE(buttons, (QStringList{"&Cancel", "&Replace"}));
    }
};

}  // namespace tess

QTEST_MAIN(tess::QuestionBoxTest)
#include "QuestionBoxTest.moc"
