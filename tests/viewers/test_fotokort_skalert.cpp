// The photo card search on a screen of 1600 x 1000 pixels scaled by 1.5, as a museum user with
// 150 % has it: the main window opens within the screen, the search form among its windows, the
// card on its page or docked below the rows, and every field of the card and every column of its
// photo list is reached with the mouse, through scroll bars that stand whole on the screen.
#include "forms/FormsTestSupport.h"

#include "forms/widgets/F_Sokeskjema.h"
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_MetaData_ExpressInspector.h"
#include "forms/widgets/QIV_VerticalGrid.h"
#include "forms/widgets/Qiv_StandardBrowseImplementation.h"
#include "basis/Qiv_DBregister.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "shell/QIVF_DMain.h"
#include "shell/QIVF_UViewerDefinitions.h"
#include "shell/widgets/QIVF_FMain.h"
#include "shell/widgets/QIVP_StaticLinkQIVFellesMediagrupper.h"
#include "shell/widgets/U_FotoStaticViewers.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"
#include "viewers/widgets/QIVFrame_Fotokort1_Fotoliste.h"
#include "viewers/widgets/QIVV_FotoKort1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>
#include <functional>

namespace {

// This program's screen, set before the test main starts the application: 1600 x 1000 pixels at a
// scale of 1.5, which leaves the windows a room of 1067 x 667.
struct TSkalertSkjerm {
    TSkalertSkjerm()
    {
        Fil = QDir::tempPath() + QStringLiteral("/kolvane-skalert-%1.json").arg(QCoreApplication::applicationPid());
        QFile f(Fil);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens":[{"name":"Skjerm","x":0,"y":0,"width":1600,"height":1000,"logicalDpi":96,"logicalBaseDpi":96}]})");
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(Fil));
        qputenv("QT_SCALE_FACTOR", "1.5");
    }
    ~TSkalertSkjerm() { QFile::remove(Fil); }
    QString Fil;
};
const TSkalertSkjerm gSkjerm;

QRect Rom()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QRect Globalt(QWidget* AWidget, const QRect& ARect)
{
    return QRect(AWidget->mapToGlobal(ARect.topLeft()), ARect.size());
}

// What the user sees of a rectangle of a widget: its part within every parent, up to the window,
// and within the screen.
QRect Synlig(QWidget* AWidget, const QRect& ARect)
{
    QRect r = Globalt(AWidget, ARect);
    for (QWidget* p = AWidget->parentWidget(); p; p = p->parentWidget())
        r &= Globalt(p, p->rect());
    return r & Rom();
}

QString Navn(QWidget* AWidget)
{
    QString tekst;
    if (auto* b = qobject_cast<QAbstractButton*>(AWidget))
        tekst = b->text();
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(AWidget->metaObject()->className()), AWidget->objectName(), tekst);
}

// Brings a rectangle of a widget into sight as the user does with the mouse: each scroll area
// around it, from the innermost out, is scrolled with the arrows of its bar, and the arrow used
// must be in sight itself (it is reached first the same way). False, with what
// stood in the way, when the rectangle cannot be seen whole.
bool Naa(QWidget* AWidget, const std::function<QRect()>& ARect, QString& AHvorfor)
{
    if (!AWidget->isVisible()) {
        AHvorfor = Navn(AWidget) + QStringLiteral(" is not shown");
        return false;
    }
    for (QWidget* p = AWidget->parentWidget(); p; p = p->parentWidget()) {
        auto* omraade = qobject_cast<QAbstractScrollArea*>(p);
        if (!omraade)
            continue;
        QWidget* vp = omraade->viewport();
        if (vp != AWidget && !vp->isAncestorOf(AWidget))
            continue;
        for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
            const auto utenfor = [&](int& AFra, int& ATil) {
                const QRect naa = ARect();
                const QRect r(AWidget->mapTo(vp, naa.topLeft()), naa.size());
                AFra = o == Qt::Horizontal ? r.left() : r.top();
                ATil = o == Qt::Horizontal ? r.right() : r.bottom();
                return AFra < 0 || ATil >= (o == Qt::Horizontal ? vp->width() : vp->height());
            };
            int fra = 0, til = 0;
            if (!utenfor(fra, til))
                continue;
            QScrollBar* bar = o == Qt::Horizontal ? omraade->horizontalScrollBar() : omraade->verticalScrollBar();
            if (!bar->isVisible()) {
                AHvorfor = Navn(AWidget) + QStringLiteral(" stands beyond ") + Navn(omraade) +
                           QStringLiteral(" (%1 %2 to %3 of its %4), which has no bar there")
                               .arg(o == Qt::Horizontal ? QStringLiteral("across") : QStringLiteral("down"))
                               .arg(fra)
                               .arg(til)
                               .arg(o == Qt::Horizontal ? vp->width() : vp->height());
                return false;
            }
            // The arrow that scrolls towards it, at the bar's end.
            const bool mot = fra >= 0;
            const int tykk = o == Qt::Horizontal ? bar->height() : bar->width();
            const QRect pil = o == Qt::Horizontal ? QRect(mot ? bar->width() - tykk : 0, 0, tykk, tykk)
                                                  : QRect(0, mot ? bar->height() - tykk : 0, tykk, tykk);
            if (!Naa(bar, [pil] { return pil; }, AHvorfor)) {
                AHvorfor = QStringLiteral("for ") + Navn(AWidget) + QStringLiteral(": ") + AHvorfor;
                return false;
            }
            for (int klikk = 0; utenfor(fra, til) && klikk < 2000; ++klikk) {
                const int foer = bar->value();
                bar->triggerAction(fra < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
                QCoreApplication::processEvents();
                if (bar->value() == foer)
                    break;
            }
        }
    }
    if (Synlig(AWidget, ARect()) != Globalt(AWidget, ARect())) {
        const QRect s = Synlig(AWidget, ARect()), g = Globalt(AWidget, ARect());
        AHvorfor = Navn(AWidget) + QStringLiteral(" at %1,%2 %3x%4 shows only %5,%6 %7x%8 on the screen's %9x%10")
                                       .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                                       .arg(s.x()).arg(s.y()).arg(s.width()).arg(s.height())
                                       .arg(Rom().width()).arg(Rom().height());
        return false;
    }
    return true;
}

// The photo card search as the user has it: the main window as a run at 100 % left it on this
// screen (1360 x 850, not maximised), the search form among its windows, cards found.
class SkalertFotokort : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivStaticLinkFotoViewers();
        QivRegisterLinkedPackages();
        QivInstallStandardBrowseImplementation();
        IQiv_DBregister& reg = *QIVFdmMain->DBRegister();
        TQivMainWindowSettings forrige;
        forrige.Maximized = false;
        forrige.Geometry = QRect(120, 75, 1360, 850);
        QivWriteMainWindowSettings(reg, forrige);
        QIVFdmMain->OracleDBServices()->Commit();
        Main = new TFormMain;
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main));

        KolvaneTest::AdminExec(QStringLiteral("UPDATE foto_solgran.fotoark SET filnavn = 'skalert_' || fotoark_id || '.tif' "
                                              "WHERE fotoark_id BETWEEN 40 AND 45"));
        Form = TfrmObjektRedigering::BrowseTable(Controller(), std::make_shared<TQivBrowseTableArguments>(Table(101), nullptr));
        ASSERT_TRUE(Form);
        TQIV_dxInspectorTextRow* filnavn = nullptr;
        for (TQivVerticalGridRow* r : Form->cxInspector->AllRows())
            if (auto* rad = dynamic_cast<TQIV_dxInspectorTextRow*>(r);
                rad && rad->NodeField() && rad->NodeField()->GetField()->FieldName() == QStringLiteral("FILNAVN"))
                filnavn = rad;
        ASSERT_TRUE(filnavn);
        filnavn->SetSearchText(QStringLiteral("skalert_%"));
        Form->ExecuteSearch();
        ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return !Form->Searching(); }));
        ASSERT_TRUE(Form->ObjectViewer());
        Kort = qobject_cast<TQIVVFotoark1*>(Form->ObjectViewer()->GetControl());
        ASSERT_TRUE(Kort);
        ASSERT_TRUE(KolvaneTest::WaitUntil([&] { return Kort->GjeldendeFotoArkID() != 0; }));
    }
    void TearDown() override
    {
        if (Form && Form->Searching()) {
            Form->TerminateQuery();
            KolvaneTest::WaitUntil([&] { return !Form->Searching(); });
        }
        delete Form.data();
        Flush();
        delete Main.data();
        Flush();
        for (const QString& key : {QivKeyApplicationMaximized, QivKeyApplicationGeometry})
            QIVFdmMain->DBRegister()->deleteFromRegister(key);
        QIVFdmMain->OracleDBServices()->Commit();
        QivRemoveStandardBrowseImplementation();
        QivStaticUnlinkFotoViewers();
        QivStaticUnlinkQIVFellesMediagrupper();
        FormsTest::TearDown();
    }
    // Every field of the card's head, of its page shown and of its tool bar, reached.
    void HverDelAvKortet(const char* AHvor)
    {
        int felt = 0;
        for (QWidget* w : Kort->findChildren<QWidget*>()) {
            const bool del = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w);
            if (!del || !w->isVisible() || qobject_cast<QScrollBar*>(w->parentWidget()))
                continue;
            // A field inside an editable combo box or a list is reached with its owner.
            if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
                continue;
            // Its left part, with room to click: a wide field need not be seen to its end.
            const QRect r(0, 0, qMin(w->width(), 40), qMin(w->height(), 20));
            QString hvorfor;
            EXPECT_TRUE(Naa(w, [r] { return r; }, hvorfor)) << AHvor << ": " << hvorfor.toStdString();
            ++felt;
        }
        EXPECT_GT(felt, 20) << AHvor;
        for (QAction* a : Kort->ControlBar1->actions())
            if (a->isVisible() && !a->isSeparator()) {
                QWidget* knapp = Kort->ControlBar1->widgetForAction(a);
                EXPECT_TRUE(knapp && knapp->isVisible()) << AHvor << ": the tool bar's \"" << a->text().toStdString()
                                                        << "\" has no button of its own";
            }
    }
    void FotolistensKolonner(const char* AHvor)
    {
        TframeFotoliste* liste = Kort->fFotolisteFrame;
        Kort->pgcHoved->setCurrentIndex(Kort->pgcHoved->indexOf(liste->parentWidget()));
        QCoreApplication::processEvents();
        liste->LastInn();
        QTreeView* view = liste->grdFotoliste->View();
        ASSERT_EQ(view->model()->rowCount(), 6) << AHvor;
        int kolonner = 0;
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            const QString tekst = view->model()->headerData(c, Qt::Horizontal).toString();
            // The cell moves in the list's viewport as the list scrolls.
            const auto celle = [&] {
                const QRect r = view->visualRect(view->model()->index(0, c));
                return QRect(r.topLeft(), QSize(qMin(r.width(), 30), r.height()));
            };
            QString hvorfor;
            EXPECT_TRUE(Naa(view->viewport(), celle, hvorfor))
                << AHvor << ": the column \"" << tekst.toStdString() << "\": " << hvorfor.toStdString();
            ++kolonner;
        }
        EXPECT_EQ(kolonner, 9) << AHvor;
        Kort->pgcHoved->setCurrentIndex(0);
    }

    QPointer<TFormMain> Main;
    QPointer<TfrmObjektRedigering> Form;
    TQIVVFotoark1* Kort = nullptr;
};

} // namespace

TEST_F(SkalertFotokort, TheWindowsStandWithinTheScreen)
{
    EXPECT_EQ(Rom().size(), QSize(1067, 667)) << "the screen this program has";
    const QRect main = Main->frameGeometry();
    EXPECT_TRUE(Rom().contains(main)) << "the main window at " << main.x() << "," << main.y() << " " << main.width() << "x"
                                      << main.height();
    auto* ramme = qobject_cast<QMdiSubWindow*>(Form->parentWidget());
    ASSERT_TRUE(ramme) << "the search form is one of the main window's windows";
    QString hvorfor;
    EXPECT_TRUE(Naa(ramme, [ramme] { return ramme->rect(); }, hvorfor)) << hvorfor.toStdString();
}

// On the card's own page and docked below the rows, every field of the card and every column of
// its photo list is reached with the mouse.
TEST_F(SkalertFotokort, EveryPartOfTheCardAndOfItsPhotoListIsReachedWithTheMouse)
{
    Form->PageControl2->setCurrentIndex(1);
    ASSERT_EQ(Form->PageControl2->currentIndex(), 1);
    QCoreApplication::processEvents();
    HverDelAvKortet("on its page");
    FotolistensKolonner("on its page");

    Form->PageControl2->setCurrentIndex(0);
    Form->acVisningsmodus->trigger();
    ASSERT_EQ(Form->Visningsmodus(), vmKombinert);
    QCoreApplication::processEvents();
    HverDelAvKortet("below the rows");
    FotolistensKolonner("below the rows");
    // The viewer's bars, with both arrows, are on the screen where it scrolls.
    auto* rulle = qobject_cast<QScrollArea*>(Form->ViewerDock());
    ASSERT_TRUE(rulle);
    for (QScrollBar* bar : {rulle->horizontalScrollBar(), rulle->verticalScrollBar()})
        if (bar->isVisible()) {
            QString hvorfor;
            EXPECT_TRUE(Naa(bar, [bar] { return bar->rect(); }, hvorfor)) << hvorfor.toStdString();
        }
}
