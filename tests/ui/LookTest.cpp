// The program's look is Fusion's: the style the program sets up draws every part it is asked for
// as Fusion itself does, including the menu bar's overflow arrow, whose icon the program makes
// only when it is first drawn.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "Look.h"

namespace {

QImage Picture(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { tess::ui::ApplyProgramLook(); }

    void standardIconsAreFusions() {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(fusion);
        for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                             QStyle::SP_ToolBarVerticalExtensionButton,
                                             QStyle::SP_MessageBoxWarning, QStyle::SP_ArrowRight}) {
            const QIcon ours = QApplication::style()->standardIcon(which);
            const QIcon theirs = fusion->standardIcon(which);
            QCOMPARE(ours.isNull(), theirs.isNull());
            for (int size : {8, 16, 32}) QCOMPARE(Picture(ours, size), Picture(theirs, size));
            // A copy draws the same, whether it was made before the first drawing or after.
            const QIcon copy = QApplication::style()->standardIcon(which);
            const QIcon copyOfCopy = copy;
            QCOMPARE(Picture(copyOfCopy, 16), Picture(theirs, 16));
        }
    }

    void measuresAreFusions() {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        for (QStyle::PixelMetric m :
             {QStyle::PM_ButtonMargin, QStyle::PM_DefaultFrameWidth, QStyle::PM_ScrollBarExtent,
              QStyle::PM_MenuBarItemSpacing, QStyle::PM_ToolBarExtensionExtent,
              QStyle::PM_SmallIconSize, QStyle::PM_HeaderMargin})
            QCOMPARE(QApplication::style()->pixelMetric(m), fusion->pixelMetric(m));
        QCOMPARE(QApplication::style()->standardPalette(), fusion->standardPalette());
    }

    // A menu bar narrower than its menus shows the arrow, with Fusion's picture on it.
    void overflowArrowShowsFusionsPicture() {
        QMainWindow window;
        for (const char* title : {"&File", "&Edit", "&Add_Fragment", "Found_Matching", "Mass_&Spec",
                                  "&Help", "&Window", "&Tools"})
            window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("x"));
        window.resize(120, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QToolButton* arrow = nullptr;
        for (QToolButton* b : window.menuBar()->findChildren<QToolButton*>())
            if (b->isVisible()) arrow = b;
        QVERIFY(arrow);
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon theirs = fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        QCOMPARE(Picture(arrow->icon(), arrow->iconSize().width()),
                 Picture(theirs, arrow->iconSize().width()));
        QVERIFY(!arrow->grab().isNull());
    }
};

QTEST_MAIN(LookTest)
#include "LookTest.moc"
