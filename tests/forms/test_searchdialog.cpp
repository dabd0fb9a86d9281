// The search-and-pick dialog on the persons of the demo museum: searching with the typed text
// bound (quotes and % find the literal rows), returning at once on one hit, picking the marked
// row, custom buttons, the layout of the window and where it opens.
#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/widgets/QIV_SearchDialog.h"
#include "meta/QueryTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace QueryTest;

namespace {

// Both sides go through upper, so case does not matter, and the escape clause names the backslash
// that QivSearchDialogContainsPattern puts before special characters. The column order matters to
// the tests: navn is column 0, adresse 1 and person_id 2. The order by fixes which row comes
// first.
const QString kPersonSQL = QStringLiteral(
    "select navn, adresse, person_id from qiv_felles.person where upper(navn) like upper(:tekst) escape '\\' "
    "order by navn");

// Saves a picture of the widget when KOLVANE_SCREENSHOT_DIR names a folder (to look at it).
void Screenshot(QWidget& w, const QString& name)
{
    // An unset variable reads as an empty string, so an ordinary run returns here and writes no
    // pictures.
    const QString dir = qEnvironmentVariable("KOLVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    // And the whole screen, to see the window where it opened.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(dir + QLatin1Char('/') + name + QStringLiteral("-screen.png"));
}

// Runs f inside the dialog's modal loop once its window shows; the window is closed afterwards
// (Cancel) if f left it open. Nothing runs once the object is gone.
class WhenShown {
public:
    // Must be constructed before Execute, which blocks in the modal loop until the window closes.
    // The timer then ticks inside that loop every 10 ms and polls for a visible window. If the
    // window does not open, f does not run, so a test that depends on f has to check that through
    // a flag or a value that f sets.
    WhenShown(TQivSearchDialog& d, std::function<void()> f) : fTimer(new QTimer)
    {
        fTimer->setInterval(10);
        QTimer* timer = fTimer.get();
        // The timer is also the context object, so the connection ends with it. The dialog is held
        // by reference and must outlive this object, while f is copied into the lambda.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &d, f] {
            if (!d.Window()->isVisible())
                return;
            // Stopped before f runs, because f may spin the event loop itself (qWaitFor, a click
            // that searches) and a further tick would then enter f again.
            timer->stop();
            f();
            // When f has already closed the window, for example by clicking OK, calling done here
            // would replace that result with Cancel.
            if (d.Window()->isVisible())
                d.Window()->done(QivSearchDialogResult::Cancel);
        });
        fTimer->start();
    }

private:
    // Owning the timer ties it to the scope of the test. The callbacks capture test locals by
    // reference, so a tick after that scope would use dead variables.
    std::unique_ptr<QTimer> fTimer;
};

// The grid model loads its rows in portions, so everything is fetched before rowCount is trusted.
// Names are read from column 0, which is navn in kPersonSQL.
QStringList ShownNames(TQivSearchDialog& d)
{
    QStringList names;
    TQivGridModel* m = d.Grid()->Model();
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->index(r, 0).data().toString();
    return names;
}

// Each test gets a fresh dialog over a visible owner window, with a query handler that counts its
// calls in requests and records the search texts in typed. The person rows are inserted once for
// the suite and stay in the table, and the tests refer to them by their fixed ids.
class SearchDialogFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The names come in pairs that differ in one critical character. An unescaped % in "100%"
        // would also match "Olav 100 Sikker", and an unescaped _ in "i_n" would also match
        // KariXNordmann. ON CONFLICT DO NOTHING lets the suite run again on a database that
        // already holds the rows.
        KolvaneTest::AdminExec(QStringLiteral(
            "INSERT INTO qiv_felles.person (person_id, navn, adresse) VALUES "
            "(90001, 'Anne O''Hara', 'Dublinveien 1'), (90002, 'Olav 100% Sikker', 'Prosentgata 100'), "
            "(90003, 'Olav 100 Sikker', 'Hundregata 1'), (90004, 'Kari_Nordmann', NULL), "
            "(90005, 'KariXNordmann', NULL), (90006, 'Unikus Testperson', 'Eneste vei 1') ON CONFLICT DO NOTHING"));
    }

    void SetUp() override
    {
        // The tests drive the dialog's own window.
        user->ShowForms<TQivDialogRequest<TQivSearchDialogForm>>();
        owner.setWindowTitle(QStringLiteral("Registrering"));
        owner.setGeometry(100, 80, 600, 500);
        owner.show();
        // A fatal failure here leaves dialog null, and TearDown then deletes a null pointer, which
        // is harmless.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        dialog = new TQivSearchDialog(&owner);
        dialog->SetSession(Services()->GetSession());
        dialog->SetCaption(QStringLiteral("Legg til person til fotoet"));
        dialog->SetKeyField(QStringLiteral("PERSON_ID"));
        // Called for each search. It supplies the statement and binds the pattern as the parameter
        // tekst, so the typed text stays out of the SQL. A test that needs another query replaces
        // the whole handler, and requests and typed then stand still.
        dialog->OnQueryRequest = [this](QString& text, TQivSearchDialogQuery& query) {
            ++requests;
            typed << text;
            query.SQL = kPersonSQL;
            query.Bind(QStringLiteral("tekst"), QivSearchDialogContainsPattern(text));
        };
    }

    // Runs before the fixture's members are destroyed, so the dialog goes while its owner still
    // exists.
    void TearDown() override { delete dialog; }

    TScopedFakeInteraction user;
    QWidget owner;
    TQivSearchDialog* dialog = nullptr;
    int requests = 0;
    QStringList typed;
};

} // namespace

// The text "olav 100" becomes the pattern %olav 100%, which hits both 90002 and 90003. Two hits
// keep the window open, so the row has to be picked by hand.
TEST_F(SearchDialogFixture, SearchesADemoTableAndReturnsTheMarkedRowOnOK)
{
    dialog->SetAutoSearch(true);
    dialog->SetSearchText(QStringLiteral("olav 100"));
    dialog->Headers().push_back({QStringLiteral("NAVN"), QStringLiteral("Navn")});
    dialog->Headers().push_back({QStringLiteral("ADRESSE"), QStringLiteral("Adresse")});
    // UKJENT is not among the selected columns. It stands in both lists to check that an unknown
    // field is passed over without disturbing the captions or the hidden column.
    dialog->Headers().push_back({QStringLiteral("UKJENT"), QStringLiteral("Finnes ikke")});
    dialog->HiddenFields().push_back({QStringLiteral("PERSON_ID")});
    dialog->HiddenFields().push_back({QStringLiteral("UKJENT")});
    bool shown = false;
    WhenShown when2(*dialog, [&] {
        shown = true;
        EXPECT_EQ(ShownNames(*dialog), QStringList({QStringLiteral("Olav 100 Sikker"), QStringLiteral("Olav 100% Sikker")}));
        QTreeView* view = dialog->Grid()->View();
        EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Navn"));
        EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Adresse"));
        // Column 2 is person_id. Hiding it affects the view alone: its value is still read by name
        // after the dialog has closed.
        EXPECT_TRUE(view->isColumnHidden(2));
        // The first row is chosen and the grid has the focus: OK picks.
        EXPECT_EQ(view->currentIndex().row(), 0);
        // The caption of OK follows the focus: "&Velge" in the grid, "&Søk" in the search box.
        // Waiting for it makes sure that the click below picks a row and does not start a new
        // search.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->OkButton()->text() == QStringLiteral("&Velge"); }));
        Screenshot(*dialog->Window(), QStringLiteral("searchdialog"));
        // The user marks the second row and presses OK.
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialog->ModalResult(), QivSearchDialogResult::Ok);
    EXPECT_EQ(dialog->SelectedCount(), 1);
    EXPECT_EQ(dialog->GetFieldValueByName(QStringLiteral("PERSON_ID")).toInt(), 90002);
    EXPECT_EQ(dialog->GetFieldValueByName(QStringLiteral("NAVN")).toString(), QStringLiteral("Olav 100% Sikker"));
    // Indexes of marked rows count from 0, so with one marked row index 1 is already out of range.
    EXPECT_EQ(ErrorOf([&] { dialog->GetFieldValueByName(1, QStringLiteral("NAVN")); }), QStringLiteral("Ugyldig indeks"));
    EXPECT_EQ(ErrorOf([&] { dialog->GetFieldValueByName(QStringLiteral("FOEDT")); }),
              QStringLiteral("Ukjent nøkkelfelt, [FOEDT]"));
    // The statement never holds what the user typed.
    EXPECT_EQ(dialog->DataSet()->SQL(), kPersonSQL);
    EXPECT_EQ(typed, QStringList(QStringLiteral("olav 100")));
}

// With automatic return a single hit makes Execute return true without showing the window. That
// makes the cases strict: a wildcard that slipped through would give two hits and open the window.
TEST_F(SearchDialogFixture, ReturnsAtOnceOnASingleHitAndFindsQuotesAndPercentSignsAsTyped)
{
    dialog->SetAutoSearch(true);
    dialog->SetAutoReturn(true);
    struct Case {
        QString typed;
        int id;
    };
    // "o'hara" tests the quote and the case folding. "100%" is escaped to %100\%% and finds 90002
    // but not 90003. "i_n" matches the "i_N" in Kari_Nordmann and not the "iXN" in KariXNordmann.
    for (const Case& c : {Case{QStringLiteral("Unikus"), 90006}, Case{QStringLiteral("o'hara"), 90001},
                          Case{QStringLiteral("100%"), 90002}, Case{QStringLiteral("i_n"), 90004}}) {
        SCOPED_TRACE(c.typed.toStdString());
        bool shown = false;
        // Lives for one round of the loop. Its timer is still running when the round ends, as the
        // window did not show, and the destructor removes it.
        WhenShown when3(*dialog, [&] { shown = true; });
        dialog->SetSearchText(c.typed);
        EXPECT_TRUE(dialog->Execute());
        EXPECT_FALSE(shown);
        EXPECT_FALSE(dialog->Window()->isVisible());
        EXPECT_EQ(dialog->GetFieldValueByName(QStringLiteral("PERSON_ID")).toInt(), c.id);
        EXPECT_EQ(dialog->DataSet()->SQL(), kPersonSQL);
        QApplication::processEvents();
    }
    // One request for each of the four cases: setting the search text makes the next Execute
    // search again.
    EXPECT_EQ(requests, 4);

    // Two hits open the window with the first row chosen.
    dialog->SetSearchText(QStringLiteral("nordmann"));
    WhenShown when4(*dialog, [&] {
        EXPECT_EQ(ShownNames(*dialog), QStringList({QStringLiteral("KariXNordmann"), QStringLiteral("Kari_Nordmann")}));
        EXPECT_EQ(dialog->Grid()->View()->currentIndex().row(), 0);
        // Typed in the box, the search runs with the new text and one hit closes the window.
        dialog->SearchBox()->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->OkButton()->text() == QStringLiteral("&Søk"); }));
        dialog->SearchBox()->setText(QStringLiteral("KARIX"));
        // Return in the search box starts the search. KARIX matches one row, so automatic return
        // closes the window from inside f, and WhenShown then finds nothing left to close.
        QTest::keyClick(dialog->SearchBox(), Qt::Key_Return);
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->GetFieldValueByName(QStringLiteral("PERSON_ID")).toInt(), 90005);
}

TEST_F(SearchDialogFixture, SearchesAgainOnlyWhenTheSearchTextIsSetAndCustomButtonsAct)
{
    // Before the first search no row is marked, so even the form without an index reports an
    // invalid index.
    EXPECT_EQ(ErrorOf([&] { dialog->GetFieldValueByName(QStringLiteral("NAVN")); }), QStringLiteral("Ugyldig indeks"));
    dialog->SetAutoSearch(true);
    dialog->SetSearchText(QStringLiteral("Sikker"));
    WhenShown when5(*dialog, [&] { EXPECT_EQ(ShownNames(*dialog).size(), 2); });
    // False because WhenShown closes the window with Cancel after f, although the search itself
    // found two rows.
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(requests, 1);
    // Reopened without a new search text: the previous result, no new search.
    WhenShown when6(*dialog, [&] { EXPECT_EQ(ShownNames(*dialog).size(), 2); });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(dialog->ModalResult(), QivSearchDialogResult::Cancel);
    // An empty search text still searches.
    dialog->SetSearchText(QString());
    // Nothing to do in the window; the empty function just lets WhenShown close it so that Execute
    // returns.
    WhenShown when7(*dialog, [] {});
    dialog->Execute();
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(typed.last(), QString());

    // "Ny Person" without a handler closes with its modal result.
    TQivSearchDialogCustomButton* newPerson = dialog->CustomButtons().Add();
    newPerson->SetCaption(QStringLiteral("Ny Person"));
    newPerson->SetButtonName(QStringLiteral("NyPerson"));
    // This result does two jobs: without a handler it closes the window, and with one it decides
    // the action the handler starts from, here daCancel.
    newPerson->SetModalResult(QivSearchDialogResult::Cancel);
    WhenShown when8(*dialog, [&] { QTest::mouseClick(newPerson->Button(), Qt::LeftButton); });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(dialog->ModalResult(), QivSearchDialogResult::Cancel);

    // A handler that searches again runs the form's query with the current text.
    QStringList clicked;
    // The action is passed by reference. It arrives as daCancel, and what the handler leaves in it
    // is what the dialog carries out, so daSearch turns a closing button into a searching one.
    dialog->OnCustomButtonClick = [&](TQivSearchDialog* sender, TQivSearchDialogCustomButton* button,
                                      TQivSearchDialogAction& action) {
        EXPECT_EQ(sender, dialog);
        EXPECT_EQ(action, daCancel); // from the button's modal result
        clicked << button->ButtonName();
        action = daSearch;
    };
    dialog->SetAutoReturn(true);
    // The window opens in spite of automatic return because the result of the empty search is
    // still there, and that has more than one row. The new text is placed in the box before the
    // click, since the search reads it from there.
    WhenShown when9(*dialog, [&] {
        dialog->SearchBox()->setText(QStringLiteral("Unikus"));
        QTest::mouseClick(newPerson->Button(), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog->Execute()); // one hit and automatic return: picked
    EXPECT_EQ(clicked, QStringList(QStringLiteral("NyPerson")));
    EXPECT_EQ(typed.last(), QStringLiteral("Unikus"));
    EXPECT_EQ(dialog->GetFieldValueByName(QStringLiteral("PERSON_ID")).toInt(), 90006);
}

TEST_F(SearchDialogFixture, MarkedRowsCountAndOnlyOneIsReadByName)
{
    dialog->SetMultiSelect(true);
    dialog->SetSearchText(QStringLiteral("Sikker"));
    dialog->SetAutoSearch(true);
    WhenShown when10(*dialog, [&] {
        // OK picks once the result has the focus (before, it searches again)
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->OkButton()->text() == QStringLiteral("&Velge"); }));
        QTreeView* view = dialog->Grid()->View();
        // Clearing the selection leaves the current index on row 0, and that row alone gives the
        // count of 1.
        view->selectionModel()->clearSelection();
        EXPECT_EQ(dialog->SelectedCount(), 1); // the focused row counts as marked
        // Selects through the selection model so that the current index stays on row 0. The count
        // of 2 is that row plus the selected row 1.
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(dialog->SelectedCount(), 2);
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog->Execute());
    QStringList ids;
    // The ids come in the order of the grid: row 0 is "Olav 100 Sikker" (90003) and row 1 "Olav
    // 100% Sikker" (90002).
    EXPECT_EQ(QivExpressGrid_AddIDsOfSelectedRecords(dialog->Grid(), QStringLiteral("PERSON_ID"), ids), 2);
    EXPECT_EQ(ids, QStringList({QStringLiteral("90003"), QStringLiteral("90002")}));
    // Reading by name without an index requires exactly one marked row. With two it raises an
    // error that names the method instead of choosing one of them.
    EXPECT_TRUE(ErrorOf([&] { dialog->GetFieldValueByName(QStringLiteral("NAVN")); })
                    .contains(QStringLiteral("TQivSearchDialog.GetFieldValueByName")));
}

TEST_F(SearchDialogFixture, AFailingSearchIsShownAndLeavesTheResultClosed)
{
    // Hides the fixture's member of the same name. The messages are read from this one, so the
    // permission to show the dialog's form is given to it as well.
    TScopedFakeInteraction user;
    user->ShowForms<TQivDialogRequest<TQivSearchDialogForm>>();
    user->AnswerIndex(0);
    dialog->OnQueryRequest = [](QString&, TQivSearchDialogQuery& query) {
        query.SQL = QStringLiteral("select navn from qiv_felles.finnes_ikke");
    };
    int after = 0;
    dialog->AfterQuery = [&](TQivSearchDialog*) { ++after; };
    dialog->SetAutoSearch(true);
    // The caption stays "&Søk" because there is no result to pick from. The window still opens
    // after the failure, and WhenShown closes it.
    WhenShown when11(*dialog, [&] { EXPECT_EQ(dialog->OkButton()->text(), QStringLiteral("&Søk")); });
    EXPECT_FALSE(dialog->Execute());
    ASSERT_EQ(user->MessageTexts().size(), 1);
    EXPECT_TRUE(user->MessageTexts().value(0).contains(QStringLiteral("finnes_ikke"), Qt::CaseInsensitive))
        << user->MessageTexts().value(0).toStdString();
    EXPECT_FALSE(dialog->DataSet()->Active());
    EXPECT_TRUE(dialog->IsEmpty());
    // AfterQuery is not raised for a search that failed.
    EXPECT_EQ(after, 0);
}

TEST_F(SearchDialogFixture, CancelStopsASlowSearchAndKeepsTheWindowOpen)
{
    TScopedFakeInteraction user;
    user->ShowForms<TQivDialogRequest<TQivSearchDialogForm>>();
    dialog->OnQueryRequest = [](QString&, TQivSearchDialogQuery& query) {
        // pg_sleep(60) holds the statement for a minute on the server. The limit of 30000 ms below
        // can therefore be met only if Cancel really interrupts it.
        query.SQL = QStringLiteral("select navn, person_id from qiv_felles.person "
                                   "where (select count(*) from (select pg_sleep(60)) s) > 0");
    };
    bool stillOpen = false, searching = false;
    qint64 elapsed = -1;
    WhenShown when(*dialog, [&] {
        dialog->SearchBox()->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->OkButton()->text() == QStringLiteral("&Søk"); }));
        // Scheduled before OK is clicked, because that click does not return until the search has
        // ended. The timer fires in the events handled during the search, 300 ms in, when the
        // search box should be disabled.
        QTimer::singleShot(300, dialog->Window(), [&] {
            searching = dialog->Searching() && !dialog->SearchBox()->isEnabled();
            QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        elapsed = clock.elapsed();
        // While a search runs, Cancel stops the search and leaves the window alone. The window is
        // closed afterwards by WhenShown, which is why Execute returns false.
        stillOpen = dialog->Window()->isVisible();
        EXPECT_TRUE(dialog->SearchBox()->isEnabled());
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(searching);
    EXPECT_TRUE(stillOpen);
    // Starts at -1, so this fails if the window did not show and the steps above did not run.
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, 30000);
    EXPECT_FALSE(dialog->DataSet()->Active());
    // A search the user stopped is no error: nothing is shown.
    EXPECT_TRUE(user->Messages().isEmpty()) << user->MessageTexts().join(QStringLiteral(" | ")).toStdString();
}

// The window is not opened here: positions are read straight after each setter, so the layout has
// to be worked out at once and not on showing. The expected values are built from a margin of 10
// and the measured heights of the check box and button, as those depend on the style.
TEST_F(SearchDialogFixture, TheWindowIsLaidOutAsItsButtonsAsk)
{
    QDialog* w = dialog->Window();
    EXPECT_EQ(w->size(), QSize(380, 280));
    EXPECT_EQ(dialog->SearchTextLabel(), QStringLiteral("Søke&tekst"));
    const int gh = dialog->GroupBox()->height();
    const int bh = dialog->OkButton()->height();
    QLineEdit* search = dialog->SearchBox();
    EXPECT_EQ(search->geometry().topLeft(), QPoint(10, 10 + w->findChild<QLabel*>()->height() + 2));
    // The window's 380 less a margin of 10 on each side.
    EXPECT_EQ(search->width(), 360);
    // Buttons at the bottom: the check boxes above each other, OK left of Cancel.
    EXPECT_EQ(dialog->GroupBox()->pos(), QPoint(10, 280 - 2 * gh - 10));
    EXPECT_EQ(dialog->AutoReturnBox()->pos(), QPoint(10, 280 - gh - 10));
    EXPECT_EQ(dialog->Grid()->geometry(), QRect(10, search->y() + search->height() + 5, 360,
                                                dialog->GroupBox()->y() - 5 - (search->y() + search->height() + 5)));
    // With the default button width of 75, Cancel starts at 380 - 75 - 10 = 295 and OK at 295 - 2
    // - 75 = 218.
    EXPECT_EQ(dialog->CancelButton()->geometry(), QRect(380 - 75 - 10, 280 - 10 - bh, 75, bh));
    EXPECT_EQ(dialog->OkButton()->geometry(), QRect(380 - 75 - 10 - 2 - 75, 280 - 10 - bh, 75, bh));
    // Extra buttons before OK, the first farthest away; an invisible one takes no place.
    auto* a = dialog->CustomButtons().Add();
    auto* hidden = dialog->CustomButtons().Add();
    auto* b = dialog->CustomButtons().Add();
    hidden->SetVisible(false);
    // The gap to OK is 5 and between extra buttons 2: b starts at 218 - 5 - 75 = 138 and a at 138
    // - 2 - 75 = 61.
    EXPECT_EQ(b->Button()->geometry(), QRect(dialog->OkButton()->x() - 5 - 75, dialog->CancelButton()->y(), 75, bh));
    EXPECT_EQ(a->Button()->geometry(), QRect(b->Button()->x() - 2 - 75, dialog->CancelButton()->y(), 75, bh));
    // The number in the object name is the place in the collection, and invisible buttons count:
    // the hidden one takes 1, so b is Button2.
    EXPECT_EQ(a->Button()->objectName(), QStringLiteral("Button0"));
    EXPECT_EQ(b->Button()->objectName(), QStringLiteral("Button2"));
    EXPECT_TRUE(hidden->Button()->isHidden());

    // Buttons at the right: a narrower search box, OK above Cancel at the grid's bottom.
    dialog->SetButtonPosition(bpRight);
    dialog->SetButtonWidth(90);
    // The column of buttons takes its width of 90 plus a gap of 10, which leaves 260 for the
    // search box.
    EXPECT_EQ(search->width(), 360 - 100);
    // The check boxes now stand side by side, so one row height is taken from the bottom instead
    // of two.
    EXPECT_EQ(dialog->GroupBox()->pos(), QPoint(10, 280 - gh - 10));
    EXPECT_EQ(dialog->AutoReturnBox()->pos(),
              QPoint(10 + dialog->GroupBox()->width() + 5, dialog->GroupBox()->y()));
    const QRect grid = dialog->Grid()->geometry();
    EXPECT_EQ(dialog->CancelButton()->geometry(), QRect(380 - 90 - 10, grid.y() + grid.height() - bh, 90, bh));
    EXPECT_EQ(dialog->OkButton()->geometry(), QRect(380 - 90 - 10, dialog->CancelButton()->y() - 2 - bh, 90, bh));
    EXPECT_EQ(b->Button()->geometry(), QRect(380 - 90 - 10, dialog->OkButton()->y() - 5 - bh, 90, bh));
    EXPECT_EQ(a->Button()->geometry(), QRect(380 - 90 - 10, b->Button()->y() - 2 - bh, 90, bh));

    // Anchored: a larger window keeps the distances.
    dialog->SetWidth(500);
    dialog->SetHeigth(400);
    // 500 - 20 = 480 between the margins, less the 100 for the buttons, gives 380.
    EXPECT_EQ(search->width(), 480 - 100);
    EXPECT_EQ(dialog->CancelButton()->x(), 500 - 90 - 10);
    EXPECT_EQ(dialog->GroupBox()->y(), 400 - gh - 10);

    // Tab order: search box, grid, check boxes, extra buttons, OK, Cancel.
    QList<QWidget*> order{search};
    // The focus chain is a ring, so the walk ends on coming back to the search box, and the size
    // limit stops a list that grows too long. isHidden is used because isVisible would be false
    // for every widget while the window is closed.
    for (QWidget* x = search->nextInFocusChain(); x != search && order.size() < 40; x = x->nextInFocusChain())
        if (x->focusPolicy() & Qt::TabFocus && !x->isHidden())
            order << x;
    const QList<QWidget*> expected{search, dialog->Grid()->View(), dialog->GroupBox(), dialog->AutoReturnBox(),
                                   a->Button(), b->Button(), dialog->OkButton(), dialog->CancelButton()};
    // Other widgets that accept Tab may lie in between; the test fixes just the relative order of
    // the expected ones.
    QList<QWidget*> relevant;
    for (QWidget* x : order)
        if (expected.contains(x))
            relevant << x;
    EXPECT_EQ(relevant, expected);

    // A value outside the enumeration is refused with an error.
    EXPECT_EQ(ErrorOf([&] { dialog->SetButtonPosition(TQivSearchDialogButtonPosition(7)); }),
              QStringLiteral("Ukjent knappeposisjon"));
    dialog->SetButtonPosition(bpBottom);

    // A key field shows the grouping box; none hides and unchecks it.
    dialog->GroupBox()->setChecked(true);
    dialog->SetKeyField(QString());
    EXPECT_TRUE(dialog->GroupBox()->isHidden());
    EXPECT_FALSE(dialog->GroupBox()->isChecked());
    dialog->SetKeyField(QStringLiteral("PERSON_ID"));
    EXPECT_FALSE(dialog->GroupBox()->isHidden());

    // Another label is another search: the result goes.
    dialog->SetSearchText(QStringLiteral("Sikker"));
    // Search works without Execute, so a result can be had while the window is closed.
    dialog->Search();
    EXPECT_TRUE(dialog->DataSet()->Active());
    dialog->SetSearchTextLabel(QStringLiteral("Søke&tekst (navn)"));
    EXPECT_FALSE(dialog->DataSet()->Active());
    EXPECT_EQ(dialog->Grid()->ColumnCount(), 0);
}

// Positions are compared by frameGeometry, which includes the window's frame. Each WhenShown reads
// the position while the window is open, and the next Execute shows what was remembered from it.
TEST_F(SearchDialogFixture, OpensOverItsOwnerAndReopensWhereTheUserLeftIt)
{
    QDialog* w = dialog->Window();
    QPoint first;
    WhenShown when12(*dialog, [&] {
        first = w->frameGeometry().topLeft();
        // Moves the window as a user would, so that the place to remember differs from the centred
        // one.
        w->move(first + QPoint(30, 20));
    });
    dialog->Execute();
    const QPoint owner0 = owner.frameGeometry().topLeft();
    EXPECT_EQ(first, owner0 + QPoint((owner.frameGeometry().width() - w->frameGeometry().width()) / 2,
                                     (owner.frameGeometry().height() - w->frameGeometry().height()) / 2));

    // The owner moved: the window keeps its place relative to it.
    owner.move(owner.pos() + QPoint(40, 10));
    // A window manager may apply the move later, so the test waits until the frame reports the new
    // place before it opens the dialog again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.frameGeometry().topLeft() == owner0 + QPoint(40, 10); }, 2000));
    QPoint second;
    WhenShown when13(*dialog, [&] { second = w->frameGeometry().topLeft(); });
    dialog->Execute();
    // The offset from the owner is what is kept. If the window first opened at the owner's corner
    // + (110, 110) and was moved by (30, 20), it reopens at the owner's new corner + (140, 130).
    EXPECT_EQ(second, owner.frameGeometry().topLeft() + (first + QPoint(30, 20) - owner0));

    // Centred over the main window; when that is gone, the window stays where it was.
    auto* main = new QMainWindow;
    main->setGeometry(300, 200, 500, 400);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    dialog->SetPosition(dpMainFormCenter);
    // With roDefaultPosition the place is worked out anew from the position setting, so the
    // earlier move by the user no longer counts.
    dialog->SetReopenPosition(roDefaultPosition);
    QPoint overMain;
    WhenShown when15(*dialog, [&] { overMain = w->frameGeometry().topLeft(); });
    dialog->Execute();
    EXPECT_EQ(overMain, main->frameGeometry().topLeft() +
                            QPoint((main->frameGeometry().width() - w->frameGeometry().width()) / 2,
                                   (main->frameGeometry().height() - w->frameGeometry().height()) / 2));
    delete main;
    dialog->SetReopenPosition(roRelativeLastPosition);
    QPoint afterMain;
    WhenShown when16(*dialog, [&] { afterMain = w->frameGeometry().topLeft(); });
    dialog->Execute();
    EXPECT_EQ(afterMain, overMain);

    // Centred on the screen each time.
    dialog->SetPosition(dpScreenCenter);
    dialog->SetReopenPosition(roDefaultPosition);
    QPoint third;
    WhenShown when14(*dialog, [&] { third = w->frameGeometry().topLeft(); });
    dialog->Execute();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Only the size of the screen enters the expected value, so the primary screen is taken to
    // start at (0, 0).
    EXPECT_EQ(third, QPoint((screen.width() - w->frameGeometry().width()) / 2,
                            (screen.height() - w->frameGeometry().height()) / 2));
}

TEST(SearchDialog, TheContainsPatternTakesTheTypedTextLiterally)
{
    EXPECT_EQ(QivSearchDialogContainsPattern(QStringLiteral("Olsen")), QStringLiteral("%Olsen%"));
    // Three characters are special: %, _ and the backslash. The backslash must be doubled too, or
    // it would escape the character after it. The typed 100%_a\b becomes %100\%\_a\\b%.
    EXPECT_EQ(QivSearchDialogContainsPattern(QStringLiteral("100%_a\\b")), QStringLiteral("%100\\%\\_a\\\\b%"));
    // An empty text gives a pattern that matches every name that is not null, which is how an
    // empty search lists everyone with a name.
    EXPECT_EQ(QivSearchDialogContainsPattern(QString()), QStringLiteral("%%"));
}
