#pragma once
// "Innstillinger": the settings of one auto-upload object: the developer program, the raw,
// developed and transferred folders, the raw extension, the process string of the uploaded images
// and, for collection objects, the media card type and the relation of the new cards. The window
// edits copies; the object changes and is stored only after OK.
#include "media/QIV_CaptureOne.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace Ui {
class TfrmCaptureOneProperties;
}

class TfrmCaptureOneProperties : public QDialog {
    Q_OBJECT
public:
    TfrmCaptureOneProperties(QWidget* AParent, const QivRef<IQivMediaAutoOpplasting>& i_opplastingsobjekt);
    ~TfrmCaptureOneProperties() override;

    // Shows the window over the object; after OK the settings go into the object and are stored.
    // "Avbryt" changes nothing.
    static bool ExecuteModal(const QivRef<IQivMediaAutoOpplasting>& i_opplastingsobjekt);

    // The controls into the object (not stored).
    void SkrivTilbake();
    // The buttons: the program file, the process string ("Rediger XML"), the media card type and
    // relation ("Endre...").
    void VelgProgram();
    void RedigerXML();
    void Endre();

    int RelasjonID() const { return fRelasjonID; }
    TQivMetaData_Table* MediakortTabell() const { return fMediakortTabell; }

    QLineEdit *txtCaptureOneFilename = nullptr, *txtRawPath = nullptr, *txtDevelopPath = nullptr,
              *txtTransferredPath = nullptr, *txtMediakort = nullptr, *txtRelasjon = nullptr;
    QComboBox* cboRawExtension = nullptr;
    QPlainTextEdit* memXMLScript = nullptr;
    QGroupBox* grpMediakortRelasjon = nullptr;
    QToolButton *btnCaptureOneFilename = nullptr, *btnRawPath = nullptr, *btnDevelopPath = nullptr,
                *btnTransferredPath = nullptr;
    QPushButton *btnRedigerXML = nullptr, *btnEndre = nullptr, *btnOk = nullptr, *btnAvbryt = nullptr;

private:
    void Fyll();

    std::unique_ptr<Ui::TfrmCaptureOneProperties> ui;
    int fRelasjonID = 0;
    TQivMetaData_Table* fMediakortTabell = nullptr;
    QivRef<IQivMediaAutoOpplasting> fOpplastingsobjekt;
};
