#pragma once
// The user interaction of the program in Qt dialogs: the plain message box, the dialog with free
// button captions, the hideable message with its check box, text input and list choice. The
// program installs it at start-up; everything else asks through QivInteraction().
#include "basis/QIV_Interaction.h"

#include <QRect>

class QWidget;

class TQivDialogInteraction : public TInterfacedObject, public IQivInteraction {
public:
    TQivMessageAnswer ShowMessage(const TQivMessageRequest& ARequest) override;
    bool InputText(const QString& ACaption, const QString& APrompt, QString& AValue, bool APassword) override;
    bool ChooseFromList(const QString& ACaption, const QString& APrompt, const QStringList& AItems,
                        int& AIndex) override;
    bool ExecuteForm(TQivFormRequest& ARequest) override;
};

// Installs the Qt dialogs as the program's interaction.
void QivInstallDialogInteraction();

// Shows a window of its own that is no dialog (a form, an explorer) application modal and waits
// until it is hidden, closed or freed; the window's modality is set back afterwards. Forms whose
// ShowForm shows such a window call it.
void QivShowModalWindow(QWidget* AWindow);

// A dialog about to be shown stands on top while a window kept on top (the splash screen during
// start-up) is visible, so that nothing hides the question. Forms call it before they show.
void QivStandAboveWindowsOnTop(QWidget* ADialog);

// Fits a window about to be shown to AArea, the room its screen leaves for windows when none is
// given: no larger than the area, less the window system's frame (as it is on a window shown, or
// a title bar's height before), and, where it was placed, moved inside it. A window whose content
// cannot shrink so far keeps its least size; such content belongs in a scroll area. Every modal
// window the interaction service shows is fitted so.
void QivFitWindowToScreen(QWidget* AWindow, const QRect& AArea = QRect());
