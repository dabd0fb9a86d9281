// The forms open a media file's picture in the picture viewer: the request of the forms reaches
// the viewer of the media layer; a photo card's picture is its media group unit's display file,
// from the object HTML view and from a picture cell of the search form's result grid.
#include "media/MediaTestSupport.h"

#include "forms/widgets/QIV_ExpressGrid.h"
#include "forms/QIV_MediafilePicture.h"
#include "forms/widgets/QIV_ObjectHTML.h"
#include "forms/widgets/F_Sokeskjema.h"
#include "forms/widgets/Qiv_StandardBrowseImplementation.h"
#include "meta/QIV_MetaController.h"
#include "support/FakeInteraction.h"
#include "support/TimeLimits.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>

namespace {

class PictureOpenerTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        QivInstallStandardBrowseImplementation();
        Services = NewServices();
    }
    void TearDown() override
    {
        if (auto* window = TfrmImageViewerV2::Instance())
            window->close();
        QList<QPointer<TfrmObjektRedigering>> forms;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TfrmObjektRedigering*>(w))
                forms << form;
        for (TfrmObjektRedigering* form : forms)
            if (form) {
                if (form->Searching()) {
                    form->TerminateQuery();
                    KolvaneTest::WaitUntil([form] { return !form->Searching(); });
                }
                delete form;
            }
        Flush();
        QivRemoveStandardBrowseImplementation();
        Services.reset();
        FormsTest::TearDown();
    }
    // The search form of the table, opened as the navigator opens it.
    TfrmObjektRedigering* Open(int ATableId)
    {
        Controller()->BrowseTable(std::make_shared<TQivBrowseTableArguments>(Table(ATableId), nullptr));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TfrmObjektRedigering*>(w))
                return form;
        return nullptr;
    }
    // The display file of the photo card's media group unit, as the database has it.
    static qint64 DisplayFileOfCard(int ACard)
    {
        return KolvaneTest::AdminSelect(QStringLiteral("select coalesce(max(mg.fremvisnings_mediafil_id), 0) from "
                                                       "qiv_felles.mediagruppe_enhet mg join foto_solgran.fotoark f "
                                                       "on f.mediagruppe_enhets_id = mg.mediagruppe_enhets_id "
                                                       "where f.fotoark_id = %1")
                                           .arg(ACard))
            .toLongLong();
    }
    // The viewer once it shows its picture.
    static TfrmImageViewerV2* ShownViewer()
    {
        TfrmImageViewerV2* viewer = TfrmImageViewerV2::Instance();
        if (viewer) {
            EXPECT_TRUE(KolvaneTest::WaitUntil([viewer] { return !viewer->Loading() && !viewer->Picture().isNull(); }));
        }
        return viewer;
    }
    QivRef<IQivDBServices> Services;
};

} // namespace

TEST_F(PictureOpenerTest, TheRequestOpensTheViewerOnTheMediaFile)
{
    const qint64 id = DisplayFileOfCard(1);
    ASSERT_GT(id, 0);
    EXPECT_FALSE(TfrmImageViewerV2::ErAktiv());
    QivShowMediafilePicture(Services, id);
    TfrmImageViewerV2* viewer = ShownViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->CurrentMediafileID(), id);
    EXPECT_FALSE(viewer->ShowsFallback());

    // No media file: the user is told, and the viewer keeps its picture.
    try {
        QivShowMediafilePicture(Services, 0);
        ADD_FAILURE() << "no media file was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivNoMediafileText);
    }
    EXPECT_EQ(viewer->CurrentMediafileID(), id);
}

TEST_F(PictureOpenerTest, AnObjectsPictureIsItsMediaGroupUnitsDisplayFile)
{
    // A photo card with a media group, one without (the demo gives groups to the first 50 cards),
    // and a table that carries no media group.
    EXPECT_EQ(QivMediafileOfObject(Services, Table(101), QStringLiteral("2")), DisplayFileOfCard(2));
    EXPECT_GT(DisplayFileOfCard(2), 0);
    EXPECT_EQ(QivMediafileOfObject(Services, Table(101), QStringLiteral("180")), 0);
    EXPECT_EQ(QivMediafileOfObject(Services, Table(101), QStringLiteral("")), 0);
    EXPECT_EQ(QivMediafileOfObject(Services, Table(102), QStringLiteral("7")), 0);
    // A card's picture that is not registered yet is seen on the session that registers it.
    Services->ExecSQL(QStringLiteral("update qiv_felles.mediagruppe_enhet set fremvisnings_mediafil_id = %1 "
                                     "where mediagruppe_enhets_id = 500003")
                          .arg(DisplayFileOfCard(2)));
    EXPECT_EQ(QivMediafileOfObject(Services, Table(101), QStringLiteral("3")), DisplayFileOfCard(2));
    Services->Rollback();
}

TEST_F(PictureOpenerTest, TheObjectHtmlViewOpensTheCardsPicture)
{
    TQivObjectViewHTML view;
    view.SetMetaController(Controller());
    view.SetTableId(101);
    view.SetDBServices(Services);
    view.SetObjectId(QStringLiteral("4"));
    view.ShowObjectPicture();
    TfrmImageViewerV2* viewer = ShownViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->CurrentMediafileID(), DisplayFileOfCard(4));

    // A card without a media file says so.
    view.SetObjectId(QStringLiteral("180"));
    try {
        view.ShowObjectPicture();
        ADD_FAILURE() << "a card without media file opened a picture";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QivNoMediafileText);
    }
}

TEST_F(PictureOpenerTest, APictureCellOfTheResultGridOpensTheRowsPicture)
{
    // A result layout of the photo card with its stamp picture.
    KolvaneTest::AdminExec(QStringLiteral(
        "insert into qiv_metadata.skjema__felt_oppsett (felt_oppsett_id, navn, tabell_id, felt_oppsett_innhold, eier) "
        "select 901, 'Med frimerke', 101, '<Layout><Node ID=\"1\" TableID=\"101\"></Node><Fields>' || "
        "string_agg(format('<Field ID=\"%s\" Node=\"1\"/>', felt_id), '' order by felt_id) || '</Fields></Layout>', "
        "'KOLVANE_ADMIN' from qiv_metadata.skjema__felt where tabell_id = 101 and navn in ('FOTOARK_ID', 'TITTEL', 'FRIMERKEBILDE')"));
    TfrmObjektRedigering* form = Open(101);
    ASSERT_NE(form, nullptr);
    const int layout = form->cboLayout->findData(901);
    ASSERT_GE(layout, 0);
    form->cboLayout->setCurrentIndex(layout);
    emit form->cboLayout->activated(layout);
    form->acExecuteSearch->trigger();
    ASSERT_TRUE(KolvaneTest::WaitUntil([form] { return !form->Searching(); }));
    TQivGrid* grid = form->Grid1;
    int pictureColumn = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->Column(c).Kind == gckImage)
            pictureColumn = c;
    ASSERT_GE(pictureColumn, 0) << "the photo card's result shows its stamp picture";
    // The row of card 5 (the result comes in the order of the key).
    int row = -1;
    for (int r = 0; r < grid->Model()->rowCount() && row < 0; ++r) {
        grid->View()->setCurrentIndex(grid->Model()->index(r, 0));
        if (form->GetCurrentID() == QStringLiteral("5"))
            row = r;
    }
    ASSERT_GE(row, 0);
    const QModelIndex cell = grid->Model()->index(row, pictureColumn);
    EXPECT_TRUE(QivExpressGrid_IsPictureCell(grid, cell));
    EXPECT_FALSE(QivExpressGrid_IsPictureCell(grid, grid->Model()->index(row, pictureColumn == 0 ? 1 : 0)));
    grid->View()->setCurrentIndex(cell);
    emit grid->View()->doubleClicked(cell);
    TfrmImageViewerV2* viewer = ShownViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->CurrentMediafileID(), DisplayFileOfCard(5));
}
