// The shared types of the upload: the relations a media group can have to an object (read once
// per run, looked up by id and listed for the relation boxes of the registration forms), and the
// viewer id of a viewer with media.
#include "MediaTestSupport.h"
#include "media/QIV_PhotoUploading_Imp.h"
#include "media/widgets/QIV_PhotoUploading_ViewerID.h"

#include <QLabel>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

QivRef<TQivMediagruppeRoller> List(std::initializer_list<std::tuple<int, const char*, bool>> ARoles)
{
    auto list = std::make_shared<TQivMediagruppeRoller>();
    for (const auto& [id, navn, standard] : ARoles)
        list->Add(std::make_shared<TQivMediagruppeRolle>(id, QString::fromUtf8(navn), QString(), standard));
    return list;
}

TEST(Relations, FindAndFill)
{
    const auto list = List({{1, "Avbildet", true}, {2, "Dokumentasjon", false}, {1, "Avbildet igjen", true}, {4, "Kopi", true}});
    QivRef<IQivMediagruppeRelasjon> r;
    list->FindRelasjon(1, true, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetNavn(), QStringLiteral("Avbildet")) << "the first of two with the same id";
    list->FindRelasjon(99, false, r);
    EXPECT_FALSE(r) << "none, and no error";
    list->FindRelasjon(2, true, r);
    try {
        list->FindRelasjon(99, true, r);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_THAT(e.Message().toStdString(), HasSubstr("Forventet å finne MediagruppeRelasjon med id=99"));
    }
    EXPECT_FALSE(r);

    QStringList names{QStringLiteral("står fra før")};
    QVector<int> ids{0};
    list->FillStrings(names, true, false, &ids);
    EXPECT_EQ(names, (QStringList{QStringLiteral("står fra før"), QStringLiteral("Avbildet"), QStringLiteral("Avbildet igjen"),
                                  QStringLiteral("Kopi")}));
    EXPECT_EQ(ids, (QVector<int>{0, 1, 1, 4}));
    QStringList all;
    list->FillStrings(all, false, true);
    EXPECT_EQ(all.size(), 4);
    EXPECT_EQ(all.at(1), QStringLiteral("Dokumentasjon"));
}

// The list comes from the database once; a later caller gets it without a query of its own, and a
// read that failed is not kept.
TEST(Relations, ReadOncePerRun)
{
    QivPhotoUploading_ForgetMediagruppeRoller();
    QivRef<IQivMediagruppeRelasjoner> first, second;
    EXPECT_THROW(QivPhotoUploading_GetMediagruppeRoller(MediaTest::OfflineServices(), first), Exception);
    EXPECT_FALSE(first);
    QivPhotoUploading_GetMediagruppeRoller(MediaTest::Services(), first);
    ASSERT_TRUE(first);
    QivPhotoUploading_GetMediagruppeRoller(MediaTest::OfflineServices(), second);
    EXPECT_EQ(second, first);

    const int count = KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_felles.mediagruppe_relasjon")).toInt();
    EXPECT_EQ(first->Count(), count);
    QivRef<IQivMediagruppeRelasjon> r;
    first->FindRelasjon(1, true, r);
    EXPECT_EQ(r->GetNavn(),
              KolvaneTest::AdminSelect(QStringLiteral("SELECT navn FROM qiv_felles.mediagruppe_relasjon WHERE id = 1")));
    // "1" alone is standard; "0", empty and null are not
    const int standard =
        KolvaneTest::AdminSelect(QStringLiteral("SELECT count(*) FROM qiv_felles.mediagruppe_relasjon WHERE standard = '1'")).toInt();
    QStringList names;
    first->FillStrings(names, false, false);
    EXPECT_EQ(names.size(), standard);
    QivPhotoUploading_ForgetMediagruppeRoller();
}


// A viewer with media as the media frames see it: its id is the class name of its control.
class LabelViewer : public TInterfacedObject, public IQIVObjectViewer, public IQivPhotoUploading_ExternalObjectViewer {
public:
    void ViewObject(const QString&, const QivRef<IQIVObjectViewerArgument>&) override {}
    void ClearObject(bool) override {}
    void ParentWindowClosing(TCloseAction&) override {}
    QWidget* GetControl() override { return &label; }
    QivRef<IQIVObjectViewerBrowser> GetBrowser() override { return nullptr; }
    void SetBrowser(const QivRef<IQIVObjectViewerBrowser>&) override {}
    bool GotoNextObject() override { return false; }
    bool GotoPreviousObject() override { return false; }
    void RefreshObject() override {}
    bool HasObject() override { return false; }
    void GetObjectID(QString& o_id) override { o_id.clear(); }
    void SaveChanges() override {}
    QLabel label;
};

TEST(Relations, ViewerIdIsTheClassOfTheViewersControl)
{
    const auto viewer = std::make_shared<LabelViewer>();
    QString id;
    QivPhotoUploading_GetViewerID(viewer, id);
    EXPECT_EQ(id, QStringLiteral("QLabel"));
}

} // namespace
