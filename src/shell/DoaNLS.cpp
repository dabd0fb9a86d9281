#include "shell/DoaNLS.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <optional>

namespace {

TDoaNLSTexts& current()
{
    static TDoaNLSTexts texts = DoaNLSPlatformTexts();
    return texts;
}

} // namespace

int QivPrimaryLanguageId(const QLocale& ALocale)
{
    switch (ALocale.language()) {
    case QLocale::English:
        return 9;
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        return 20;
    case QLocale::Swedish:
        return 29;
    default:
        return 0;
    }
}

int QivNorwegianSubLanguage(const QLocale& ALocale)
{
    switch (ALocale.language()) {
    case QLocale::NorwegianBokmal:
        return 1;
    case QLocale::NorwegianNynorsk:
        return 2;
    default:
        return 0;
    }
}

TDoaNLSTexts DoaNLSPlatformTexts()
{
    TDoaNLSTexts t;
    t.LogonCaption = QStringLiteral("Oracle Logon");
    t.ChangePasswordCaption = QStringLiteral("Change password");
    t.Confirm = QStringLiteral("Confirm");
    t.Username = QStringLiteral("Username");
    t.Password = QStringLiteral("Password");
    t.Database = QStringLiteral("Database");
    t.NewPassword = QStringLiteral("New password");
    t.OldPassword = QStringLiteral("Old password");
    t.Verify = QStringLiteral("Verification");
    t.VerifyFail = QStringLiteral("Verification failed");
    t.ChangePassword = QStringLiteral("Change password now?");
    t.PasswordExpired = QStringLiteral("Password expired");
    t.Ok = QStringLiteral("OK");
    t.Cancel = QStringLiteral("Cancel");
    t.History = QStringLiteral("Logon history");
    t.RecordLocked = QStringLiteral("Record locked by another user");
    t.RecordChanged = QStringLiteral("Record changed by another user");
    t.RecordDeleted = QStringLiteral("Record deleted by another user");
    return t;
}

TDoaNLSTexts DoaNLSTextsFor(const QLocale& ALocale)
{
    if (QivPrimaryLanguageId(ALocale) != 20)
        return DoaNLSPlatformTexts();
    TDoaNLSTexts t = DoaNLSPlatformTexts();
    switch (QivNorwegianSubLanguage(ALocale)) {
    case 1:
        t.LogonCaption = QStringLiteral("Oracle-pålogging");
        t.ChangePasswordCaption = QStringLiteral("Forandre passord");
        t.Confirm = QStringLiteral("Bekreft");
        t.Username = QStringLiteral("Brukernavn");
        t.Password = QStringLiteral("Passord");
        t.Database = QStringLiteral("Database");
        t.NewPassword = QStringLiteral("Nytt passord");
        t.OldPassword = QStringLiteral("Gammelt passord");
        t.Verify = QStringLiteral("Verifiser");
        t.VerifyFail = QStringLiteral("Mislykket verifikasjon");
        t.ChangePassword = QStringLiteral("Vil du forandre passordet nå?");
        t.PasswordExpired = QStringLiteral("Levetiden for passordet er over");
        t.Ok = QStringLiteral("OK");
        t.Cancel = QStringLiteral("Avbryt");
        t.History = QStringLiteral("Påloggingshistorie");
        t.RecordLocked = QStringLiteral("Posten er låst av en annen bruker");
        t.RecordChanged = QStringLiteral("Posten er endret av en annen bruker");
        t.RecordDeleted = QStringLiteral("Posten er slettet av en annen bruker");
        break;
    case 2:
        t.LogonCaption = QStringLiteral("Oracle-pålogging");
        t.ChangePasswordCaption = QStringLiteral("Endre passord");
        t.Confirm = QStringLiteral("Stadfest");
        t.Username = QStringLiteral("Brukarnamn");
        t.Password = QStringLiteral("Passord");
        t.Database = QStringLiteral("Database");
        t.NewPassword = QStringLiteral("Nytt passord");
        t.OldPassword = QStringLiteral("Gamalt passord");
        t.Verify = QStringLiteral("Verifiser");
        t.VerifyFail = QStringLiteral("Mislykka verifikasjon");
        t.ChangePassword = QStringLiteral("Vil du endre passordet no?");
        t.PasswordExpired = QStringLiteral("Levetida for passordet er over");
        t.Ok = QStringLiteral("OK");
        t.Cancel = QStringLiteral("Avbryt");
        t.History = QStringLiteral("Påloggingshistorie");
        t.RecordLocked = QStringLiteral("Posten er låst av ein annan brukar");
        t.RecordChanged = QStringLiteral("Posten er endra av ein annan brukar");
        t.RecordDeleted = QStringLiteral("Posten er sletta av ein annan brukar");
        break;
    default:
        break;
    }
    return t;
}

const TDoaNLSTexts& DoaNLSTexts()
{
    return current();
}

void DoaNLSInitialize(const QLocale& ALocale)
{
    current() = DoaNLSTextsFor(ALocale);
}

namespace {
std::unique_ptr<QTranslator> gQtTranslator;
std::optional<QLocale> gLocaleBefore;
} // namespace

bool QivUseNorwegianLocale()
{
    const QLocale norwegian(QLocale::NorwegianBokmal, QLocale::Norway);
    if (!gLocaleBefore)
        gLocaleBefore = QLocale();
    QLocale::setDefault(norwegian);
    if (gQtTranslator)
        return true;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(norwegian, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
        !translator->load(QLocale(QLocale::NorwegianNynorsk, QLocale::Norway), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    gQtTranslator = std::move(translator);
    return true;
}

void QivForgetNorwegianLocale()
{
    if (gQtTranslator) {
        QCoreApplication::removeTranslator(gQtTranslator.get());
        gQtTranslator.reset();
    }
    if (gLocaleBefore) {
        QLocale::setDefault(*gLocaleBefore);
        gLocaleBefore.reset();
    }
}
