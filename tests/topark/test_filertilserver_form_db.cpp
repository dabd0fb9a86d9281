// The files-to-server window on the real archive: one window with both trees on a session of its
// own, opened again without reloading; the local tree with its filter, hidden folders left out,
// folders first and names without regard to case, opening on the home folder or on the folder
// used last; a three-page scan dropped on a folder stored as a document with its pages on the
// window's session and the folder refilled; a folder refused.
#include "ToparkAppTest.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_ExplorerModel.h"
#include "platform/common/QivException.h"
#include "support/TimeLimits.h"
#include "topark/widgets/F_FilerTilServer.h"
#include "ToparkPageFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FilerTilServerForm : public ToparkAppTest {
protected:
    void SetUp() override
    {
        ToparkAppTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid() && home.isValid());
        // A home folder of the test's own, and no folder used last.
        oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QivUserRegistry()->remove(QStringLiteral("Software/QIV/Topark/FilerTilServer"));
    }
    void TearDown() override
    {
        delete TfrmFilerTilServer::Instance();
        QivUserRegistry()->remove(QStringLiteral("Software/QIV/Topark/FilerTilServer"));
        qputenv("HOME", oldHome);
        ToparkAppTest::TearDown();
    }
    void Write(const QString& AName, int ASize)
    {
        QFile file(dir.filePath(AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(ASize, 'x'));
    }
    // The rows the local tree shows below its root: name, type and size in the view's order.
    static QStringList Rows(QTreeView* ATree)
    {
        QStringList rows;
        QAbstractItemModel* model = ATree->model();
        const QModelIndex root = ATree->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            rows << QStringList{model->index(row, 0, root).data().toString(), model->index(row, 2, root).data().toString(),
                                model->index(row, 1, root).data().toString()}
                        .join(u'|');
        return rows;
    }
    QTemporaryDir dir;
    QTemporaryDir home;
    QByteArray oldHome;
};

} // namespace

TEST_F(FilerTilServerForm, OneWindowWithBothTreesOnASessionOfItsOwn)
{
    QivRef<IQivDBServices> viewer = NewServices();
    TfrmFilerTilServer* form = TfrmFilerTilServer::Execute(viewer, Table(301));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Filer Til Server"));
    EXPECT_NE(BackendPid(form->DBServices()), BackendPid(viewer));
    TQivDirectoryTreeModel* model = form->VirtuellRot()->TreeModel();
    QModelIndex gaardsmapper = model->index(0, 0, form->cxDestTree->rootIndex());
    EXPECT_EQ(gaardsmapper.data().toString(), QStringLiteral("Gårdsmapper"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Type"));
    form->cxDestTree->setCurrentIndex(gaardsmapper);
    EXPECT_EQ(form->pnlDestName->text(), QStringLiteral(" Gårdsmapper\\"));

    // Opened again: the same window, the tree as it was.
    form->cxDestTree->expand(gaardsmapper);
    EXPECT_EQ(TfrmFilerTilServer::Execute(NewServices(), Table(301)), form);
    EXPECT_TRUE(form->cxDestTree->isExpanded(gaardsmapper));
    EXPECT_EQ(form->cboGaardsSortering->currentText(), QStringLiteral("Navn"));
    EXPECT_EQ(form->cboDrives->itemText(0), QDir::homePath());
    // Every label of the window in bokmål.
    QStringList labels;
    for (QLabel* label : form->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Stasjon:"))) << labels.join(u'|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Drive:")));
}

// The window speaks bokmål: the place to start from, the kinds of the rows and the sizes of files.
TEST(FilerTilServerTekster, SizesAsAUserReadsThem)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 byte"},          {1023, "1 023 byte"},       {1024, "1,0 kB"},
        {1536, "1,5 kB"},       {3355443, "3,2 MB"},        {5LL * 1024 * 1024 * 1024, "5,0 GB"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(TFilerTilServerFilProxy::StorrelseTekst(size).replace(QChar(0xA0), u' '), QString::fromUtf8(text)) << size;
}

TEST_F(FilerTilServerForm, TheLocalTreeFiltersAndSortsFoldersFirstWithoutCase)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Skann")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("arkiv")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".skjult")));
    Write(QStringLiteral("B2.tif"), 30);
    Write(QStringLiteral("b.tif"), 12);
    Write(QStringLiteral("a.pdf"), 5);
    TfrmFilerTilServer* form = TfrmFilerTilServer::Execute(NewServices(), Table(301));
    form->cboDrives->addItem(dir.path());
    form->cboFileFilter->setCurrentText(QStringLiteral("*.tif"));
    form->cboDrives->setCurrentIndex(form->cboDrives->count() - 1);
    const QStringList expected{QStringLiteral("arkiv|Mappe|"), QStringLiteral("Skann|Mappe|"),
                               QStringLiteral("b.tif|Fil|12 byte"), QStringLiteral("B2.tif|Fil|30 byte")};
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return Rows(form->cxSourceTree) == expected; })) << Rows(form->cxSourceTree).join(u',').toStdString();

    form->cboFileFilter->setCurrentText(QStringLiteral("*.pdf"));
    form->btnRefresh->click();
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return Rows(form->cxSourceTree).contains(QStringLiteral("a.pdf|Fil|5 byte")); }));
    EXPECT_FALSE(Rows(form->cxSourceTree).contains(QStringLiteral("b.tif|Fil|12 byte")));
    form->cxSourceTree->setCurrentIndex(form->cxSourceTree->model()->index(0, 0, form->cxSourceTree->rootIndex()));
    EXPECT_EQ(form->pnlSourceName->text(), QStringLiteral(" ") + dir.filePath(QStringLiteral("arkiv")) + u'/');
}

TEST_F(FilerTilServerForm, AThreePageScanDroppedOnAFolderBecomesADocumentWithItsPages)
{
    const QString fil = dir.filePath(QStringLiteral("10999.tif"));
    using namespace ToparkTest;
    WriteScan(fil, {TScanPage{pkBlackAndWhite}, TScanPage{pkGrey}, TScanPage{pkColour}});
    TfrmFilerTilServer* form = TfrmFilerTilServer::Execute(NewServices(), Table(301));
    auto* prosjekt = new TMappeTre_NodeKontroller_Prosjektmappe(form->VirtuellRot()->Felles(), QStringLiteral("Bergverk"), 103);
    prosjekt->SetParent(form->VirtuellRot());

    // A folder dragged from the left is no file.
    try {
        form->LastOppFil(dir.path() + u'/', prosjekt);
        ADD_FAILURE() << "a folder is no file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Filen ") + dir.path() + QStringLiteral("/ finnes ikke. Ingen overføring foretatt."));
    }

    form->LastOppFil(fil, prosjekt);
    EXPECT_EQ(Stored(QStringLiteral("select id_mappe from topark.fysisk_dokument where doknr = 10999")), QStringLiteral("103"));
    EXPECT_FALSE(form->DBServices()->HasPendingChanges(nullptr, true)) << "the upload commits on the window's session";
    EXPECT_EQ(TFilerTilServerUtils::StartMappe(), QDir::cleanPath(dir.path())) << "the window opens there next time";
    ASSERT_EQ(prosjekt->LoadedDirectoryCount(), 1) << "the folder was refilled";
    auto* dokument = dynamic_cast<TMappeTre_NodeKontroller_Dokument*>(prosjekt->Directory(0));
    ASSERT_TRUE(dokument);
    EXPECT_EQ(dokument->CaptionText(), QStringLiteral("10999"));
    dokument->CountDirectories();
    QStringList sider;
    for (int i = 0; i < dokument->LoadedDirectoryCount(); ++i)
        sider << dokument->Directory(i)->Caption().left(7);
    EXPECT_EQ(sider, (QStringList{QStringLiteral("Side: 1"), QStringLiteral("Side: 2"), QStringLiteral("Side: 3")}));
    KolvaneTest::AdminExec(QStringLiteral("call topark.remove_dokumentkopier_for_dok(10999); call topark.remove_fysisk_dokument_c(10999)"));
}

// The window opens on the home folder; once the user has chosen a place or uploaded a file, on
// that folder the next time, as long as it can be read.
TEST_F(FilerTilServerForm, TheLocalTreeOpensOnTheHomeFolderOrOnTheFolderUsedLast)
{
    const auto write = [](const QString& APath) {
        QFile file(APath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
    };
    write(home.filePath(QStringLiteral("hjemme.pdf")));
    write(dir.filePath(QStringLiteral("skannet.pdf")));
    const QString hjemme = QStringLiteral("hjemme.pdf|Fil|4 byte"), skannet = QStringLiteral("skannet.pdf|Fil|4 byte");

    TfrmFilerTilServer* form = TfrmFilerTilServer::Execute(NewServices(), Table(301));
    EXPECT_EQ(form->cboDrives->currentText(), QDir::homePath());
    EXPECT_EQ(form->cboDrives->itemText(0), QDir::homePath());
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return Rows(form->cxSourceTree).contains(hjemme); }))
        << Rows(form->cxSourceTree).join(u',').toStdString();

    // A place chosen is where the window opens again.
    form->cboDrives->addItem(dir.path());
    form->cboDrives->setCurrentIndex(form->cboDrives->count() - 1);
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return Rows(form->cxSourceTree).contains(skannet); }));
    delete form;
    form = TfrmFilerTilServer::Execute(NewServices(), Table(301));
    EXPECT_EQ(form->cboDrives->currentText(), dir.path());
    EXPECT_EQ(form->cboDrives->itemText(0), QDir::homePath()) << "the home folder stays first";
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return Rows(form->cxSourceTree).contains(skannet); }))
        << Rows(form->cxSourceTree).join(u',').toStdString();

    // A folder that has gone: the home folder again.
    delete form;
    const QString gone = dir.path();
    ASSERT_TRUE(QDir(gone).removeRecursively());
    form = TfrmFilerTilServer::Execute(NewServices(), Table(301));
    EXPECT_EQ(form->cboDrives->currentText(), QDir::homePath());
    EXPECT_FALSE(form->cboDrives->findText(gone) >= 0);
    EXPECT_TRUE(KolvaneTest::WaitUntil([&] { return Rows(form->cxSourceTree).contains(hjemme); }));
}
