#pragma once
// The texts of the logon dialogs. The platform's own (English) texts are replaced by Norwegian
// ones when the user's language is Norwegian: bokmål or nynorsk after the sub-language.
#include <QByteArray>
#include <QLocale>

#include <optional>
#include <QString>

struct TDoaNLSTexts {
    QString LogonCaption;
    QString ChangePasswordCaption;
    QString Confirm;
    QString Username;
    QString Password;
    QString Database;
    QString NewPassword;
    QString OldPassword;
    QString Verify;
    QString VerifyFail;
    QString ChangePassword;
    QString PasswordExpired;
    QString Ok;
    QString Cancel;
    QString History;
    QString RecordLocked;
    QString RecordChanged;
    QString RecordDeleted;
};

// Primary language ids as the start-up knows them: 9 English, 20 Norwegian, 29 Swedish
// (0 for any other language).
int QivPrimaryLanguageId(const QLocale& ALocale);
// Sub-language of Norwegian: 1 bokmål, 2 nynorsk (0 for any other language).
int QivNorwegianSubLanguage(const QLocale& ALocale);

// The platform's own texts.
TDoaNLSTexts DoaNLSPlatformTexts();
// The texts for a locale: Norwegian texts for Norwegian, the platform's texts otherwise.
TDoaNLSTexts DoaNLSTextsFor(const QLocale& ALocale);

// The texts the logon dialogs use now (the platform's until DoaNLSInitialize runs).
const TDoaNLSTexts& DoaNLSTexts();
// Sets the texts after the system locale; start-up calls it once.
void DoaNLSInitialize(const QLocale& ALocale = QLocale::system());

// The program speaks Norwegian whatever the machine's locale: numbers and dates as bokmål writes
// them, and Qt's own texts (file dialogs, standard buttons) in Norwegian: the texts of the dialogs
// the program shows (file, print, print preview, page set-up, buttons, edit menus) in bokmål from a
// table of the program's own, any other of Qt's texts from Qt's translation (bokmål when Qt has it,
// else nynorsk). Answers whether Qt's translation was found. Undone by QivForgetNorwegianLocale.
bool QivUseNorwegianLocale();
void QivForgetNorwegianLocale();

// Qt takes the machine's locale, which its own dialogs use for dates, numbers and paper (the file
// dialog's "Sist endret" and sizes among them), from the environment. Made before the application
// object, this makes the machine's locale bokmål for Qt, the character set and the messages kept;
// dropped after it, the C library's locale is again the machine's.
class TQivNorwegianMachineLocale {
public:
    TQivNorwegianMachineLocale();
    ~TQivNorwegianMachineLocale();
    TQivNorwegianMachineLocale(const TQivNorwegianMachineLocale&) = delete;
    TQivNorwegianMachineLocale& operator=(const TQivNorwegianMachineLocale&) = delete;

private:
    std::optional<QByteArray> fCLocale;
};
