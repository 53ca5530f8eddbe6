// The progress dialog of a long command: it is application-modal (no other command can start in
// the middle of this one), its Cancel stops the command where it is, and it is gone afterwards.
// The dialog's delay is set to 0 so that nothing waits; Cancel is pressed from the event loop
// that the dialog runs, as a user's click would arrive. Data: the optimiser's worked example
// (C 12.011, H 1.008, O 15.999; C6H6 x 1, H2O x 0.5 "Selected"; 10 % found for the water).
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "../fitting/FittingSetup.h"
#include "Binding.h"
#include "fitting/Fitting.h"

using namespace tess;

namespace {

QProgressDialog* progressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

}  // namespace

class ProgressDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void cancelStopsTheFitWhereItIs();
};

void ProgressDialogTest::cancelStopsTheFitWhereItIs() {
    ui::App app(QDir::tempPath().toStdString());
    std::vector<std::string> messages;
    app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
    app.platform.progressDelayMs = 0;
    app.platform.progressIntervalMs = 0;
    fittingtest::SetElements(app.ws, fittingtest::ExampleElements());
    fittingtest::SetFormula(app.ws, fittingtest::ExampleLines());
    app.runCommand([&] { form1::FoundMatching1Click(app.ws); });
    app.ws.Form8.StringGrid1.SetCell(0, 2, "Selected");
    app.ws.Form8.StringGrid1.SetCell(4, 2, "10");
    app.ws.Form8.StringGrid3.SetCell(0, 1, "before");

    bool sawDialog = false, modal = false, secondCommandRan = false;
    QString label;
    QTimer::singleShot(0, [&] {
        QProgressDialog* d = progressDialog();
        if (!d) return;
        sawDialog = true;
        modal = d->windowModality() == Qt::ApplicationModal;
        label = d->labelText();
        // Whatever reaches the binding meanwhile is refused, not run inside the fit.
        app.runCommand([&] { secondCommandRan = true; });
        QPushButton* cancel = d->findChild<QPushButton*>();
        if (cancel) cancel->click();
    });
    app.runCommand([&] { form8::OptimizeClick(app.ws); });

    QVERIFY(sawDialog);
    QVERIFY(modal);
    QCOMPARE(label,
             QStringLiteral("Optimize: fitting the Scale of formula line 2 (1 of 1), trial 1"));
    QVERIFY(!secondCommandRan);
    QCOMPARE(messages, std::vector<std::string>{kCancelledMessage});
    QVERIFY(!progressDialog());
    // Stopped after its first trial: 0.5 + 0.01, and no deviations written.
    QCOMPARE(QString::fromStdString(app.ws.Form1.StringGrid1.Cell(0, 2)), QStringLiteral("0.51"));
    QCOMPARE(QString::fromStdString(app.ws.Form8.StringGrid3.Cell(0, 1)), QStringLiteral("before"));

    // The next run starts afresh: no dialog is left cancelled.
    messages.clear();
    app.platform.progressDelayMs = 1 << 30;
    app.runCommand([&] { form8::OptimizeClick(app.ws); });
    QVERIFY(messages.empty());
    QVERIFY(app.ws.Form8.StringGrid3.Cell(0, 2) != "");
}

QTEST_MAIN(ProgressDialogTest)
#include "ProgressDialogTest.moc"
