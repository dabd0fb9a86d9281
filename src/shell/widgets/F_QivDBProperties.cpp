// The property dialog of saved lists and directories: a form built from its request, rows of
// labels and inputs stacked from the top, OK and Cancel centred below them.
#include "basis/widgets/QIV_InteractionDialogs.h"
#include "shell/QIV_DBList.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Edits a copy of the request: the constructor turns the request into inputs, and OKClicked reads
// them back and overwrites the request only when its check has passed. Cancel, Escape and the
// close button leave it as it was. The request is held by reference and must outlive the dialog.
class TfrmQivDBProperties : public QDialog {
public:
    explicit TfrmQivDBProperties(TQivDBPropertiesRequest& ARequest)
        : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), fRequest(ARequest)
    {
        setObjectName(QStringLiteral("frmQivDBProperties"));
        setWindowTitle(ARequest.Caption);
        auto* form = new QFormLayout;
        form->setContentsMargins(10, 10, 10, 5);
        form->setVerticalSpacing(5);
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // Labels made here share a minimum width, so the column stays 70 pixels wide even when all
        // the captions are short.
        const auto label = [](const QString& AText) {
            auto* l = new QLabel(AText);
            l->setMinimumWidth(70);
            return l;
        };
        fName = new QLineEdit(ARequest.Name);
        fName->setObjectName(QStringLiteral("EditName"));
        // A disabled name still keeps its text, so OKClicked writes back the name it was given.
        fName->setEnabled(ARequest.NameEnabled);
        form->addRow(label(ARequest.NameLabel), fName);
        // Info rows are for reading only. No pointer to them is kept, and the answer carries the
        // request's Infos on unchanged.
        for (const TQivDBPropertiesRequest::TInfo& info : ARequest.Infos) {
            auto* edit = new QLineEdit(info.Text);
            edit->setReadOnly(true);
            // An info labelled "Antall" gets the object name "InfoAntall"; two infos with one
            // label would share a name.
            edit->setObjectName(QStringLiteral("Info") + info.Label);
            QPalette p = edit->palette();
            // A read-only line edit keeps the background of a writable one, so the button colour
            // is used to show that nothing can be typed here.
            p.setColor(QPalette::Base, p.color(QPalette::Button));
            edit->setPalette(p);
            form->addRow(label(info.Label), edit);
        }
        // Without kind items there is no kind row, fKind stays null and the request's Kind passes
        // through as it came.
        if (!ARequest.KindItems.isEmpty()) {
            if (ARequest.KindAsRadio) {
                auto* group = new QGroupBox(ARequest.KindLabel);
                auto* row = new QHBoxLayout(group);
                for (int i = 0; i < ARequest.KindItems.size(); ++i) {
                    auto* radio = new QRadioButton(ARequest.KindItems.at(i));
                    // Kind is an index into KindItems: 1 checks the second button, and a value
                    // outside the list, such as -1, checks none.
                    radio->setChecked(i == ARequest.Kind);
                    // The kind follows from the query: the buttons only show it.
                    radio->setAttribute(Qt::WA_TransparentForMouseEvents);
                    // Ignoring the mouse does not stop the keyboard: with focus, the arrow keys or
                    // the space bar could still move the mark.
                    radio->setFocusPolicy(Qt::NoFocus);
                    row->addWidget(radio);
                }
                form->addRow(group);
            } else {
                // Only this branch sets fKind, so a kind shown as radio buttons is not read back
                // by OKClicked.
                fKind = new QComboBox;
                fKind->setObjectName(QStringLiteral("BoxKind"));
                fKind->addItems(ARequest.KindItems);
                fKind->setCurrentIndex(ARequest.Kind);
                fKind->setEnabled(ARequest.KindEnabled);
                form->addRow(label(ARequest.KindLabel), fKind);
            }
        }
        // Builds the row of one optional choice. A box that is not shown gives null, and that null
        // later tells OKClicked to leave the box's Selected alone.
        const auto box = [&](TQivDBPropertiesRequest::TBox& ABox, const char* AName) -> QComboBox* {
            if (!ABox.Shown)
                return nullptr;
            auto* combo = new QComboBox;
            combo->setObjectName(QLatin1String(AName));
            combo->addItems(ABox.Items);
            // Set after the items, because filling an empty combo box selects its first entry; -1
            // then stands for no choice.
            combo->setCurrentIndex(ABox.Selected);
            combo->setEnabled(ABox.Enabled);
            form->addRow(label(ABox.Label), combo);
            return combo;
        };
        // The order of these calls is the order of the rows on the form.
        fOwner = box(ARequest.Owner, "BoxOwner");
        fGroup = box(ARequest.Group, "BoxGroup");
        fMode = box(ARequest.Mode, "BoxMode");
        fCategory = box(ARequest.Category, "BoxCategory");
        // The same pattern for texts of several lines, except that one flag, TextsEnabled, rules
        // both memos.
        const auto memo = [&](bool AShown, const QString& ALabel, const QString& AText, const char* AName) -> QPlainTextEdit* {
            if (!AShown)
                return nullptr;
            auto* edit = new QPlainTextEdit(AText);
            edit->setObjectName(QLatin1String(AName));
            edit->setFixedHeight(50);
            edit->setEnabled(ARequest.TextsEnabled);
            form->addRow(label(ALabel), edit);
            return edit;
        };
        fQuery = memo(ARequest.ShowQuery, ARequest.QueryLabel, ARequest.Query, "MemoQuery");
        fComment = memo(ARequest.ShowComment, ARequest.CommentLabel, ARequest.Comment, "MemoComment");

        ButtonOK = new QPushButton(ARequest.OkCaption);
        ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
        // Enter in a line edit presses OK, while in a memo it stays a line break.
        ButtonOK->setDefault(true);
        ButtonCancel = new QPushButton(ARequest.CancelCaption);
        ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ButtonOK);
        buttons->addSpacing(20);
        buttons->addWidget(ButtonCancel);
        buttons->addStretch(1);
        // Made with the dialog as its parent, this layout hands the widgets of the nested layouts
        // to the dialog, which frees them with itself.
        auto* main = new QVBoxLayout(this);
        main->setContentsMargins(0, 0, 0, 5);
        main->addLayout(form);
        main->addLayout(buttons);
        setMinimumWidth(400);
        connect(ButtonOK, &QPushButton::clicked, this, &TfrmQivDBProperties::OKClicked);
        connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

private:
    void OKClicked()
    {
        // The inputs go into a copy that starts as the request, so fields without an input keep
        // their values and a refused answer leaves no trace in the request.
        TQivDBPropertiesRequest answer = fRequest;
        answer.Name = fName->text();
        if (fKind)
            answer.Kind = fKind->currentIndex();
        if (fOwner)
            answer.Owner.Selected = fOwner->currentIndex();
        if (fGroup)
            answer.Group.Selected = fGroup->currentIndex();
        if (fMode)
            answer.Mode.Selected = fMode->currentIndex();
        if (fCategory)
            answer.Category.Selected = fCategory->currentIndex();
        if (fQuery)
            answer.Query = fQuery->toPlainText();
        if (fComment)
            answer.Comment = fComment->toPlainText();
        // The check is optional. It sees the complete answer, so it can weigh fields against each
        // other; a text that is not empty is shown as a warning and the dialog stays open with
        // what the user typed.
        if (answer.Check) {
            if (const QString problem = answer.Check(answer); !problem.isEmpty()) {
                QivWarn(problem, windowTitle());
                return;
            }
        }
        // The one place where the caller's request changes. It comes before accept, so the answer
        // is in place when exec returns.
        fRequest = answer;
        accept();
    }

    TQivDBPropertiesRequest& fRequest;
    QLineEdit* fName = nullptr;
    // Null here and in the pointers below means that the row was not built. The widgets belong to
    // the dialog.
    QComboBox* fKind = nullptr;
    QComboBox* fOwner = nullptr;
    QComboBox* fGroup = nullptr;
    QComboBox* fMode = nullptr;
    QComboBox* fCategory = nullptr;
    QPlainTextEdit* fQuery = nullptr;
    QPlainTextEdit* fComment = nullptr;
};

// The constant exists for its initialisation, which registers the form for its request type before
// main runs. The handler answers true only for OK.
const bool gFormRegistered = QivRegisterForm<TQivDBPropertiesRequest>([](TQivDBPropertiesRequest& ARequest) {
    TfrmQivDBProperties form(ARequest);
    QivStandAboveWindowsOnTop(&form);
    return form.exec() == QDialog::Accepted;
});

} // namespace
