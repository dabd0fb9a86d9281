/*
 * Supplies the texts of the Oracle logon, password and record messages in English, bokmål or
 * nynorsk, and turns Qt's own texts and number and date formats Norwegian. DoaNLSInitialize picks
 * one set of texts by locale and stores it in a single shared object, which DoaNLSTexts hands out;
 * until then that object holds the English set. QivUseNorwegianLocale installs two translators and
 * a default locale, all kept in globals, and QivForgetNorwegianLocale undoes exactly that.
 * TQivNorwegianMachineLocale works one level lower, on the environment variables, and has to be
 * constructed before the application object reads them.
 */
#include "shell/DoaNLS.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>
#include <memory>
#include <optional>

namespace {

// The one shared set of texts, returned as a changeable reference: DoaNLSInitialize assigns
// through it and DoaNLSTexts passes it on as const.
TDoaNLSTexts& current()
{
    // Built on the first call rather than at program start, so code that runs during static
    // initialisation also finds the English texts filled in.
    static TDoaNLSTexts texts = DoaNLSPlatformTexts();
    return texts;
}

} // namespace

// Looks at the language alone, not the territory, so British and American English both give 9.
// DoaNLSTextsFor compares the result with 20 to decide whether Norwegian texts apply.
int QivPrimaryLanguageId(const QLocale& ALocale)
{
    switch (ALocale.language()) {
    case QLocale::English:
        return 9;
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        // Bokmål and nynorsk share this number; QivNorwegianSubLanguage is what tells them apart.
        return 20;
    case QLocale::Swedish:
        return 29;
    default:
        // Zero means a language not listed here. For the logon texts it has the same effect as 9
        // or 29: the English set.
        return 0;
    }
}

// Splits what QivPrimaryLanguageId reports as 20: 1 for bokmål, 2 for nynorsk. Zero means the
// locale is not Norwegian. The two functions have to list the same Norwegian languages, or
// DoaNLSTextsFor finds no case for one of them and leaves its texts in English.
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

// Builds a fresh English set on each call and touches no shared state. It serves three ends: the
// first value of the shared texts, the answer for languages other than Norwegian, and the base
// that the Norwegian sets are written over.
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

// Returns a set by value and leaves the shared one alone, so it can be asked for any locale
// without changing what the program shows. DoaNLSInitialize is the step that puts a set into use.
TDoaNLSTexts DoaNLSTextsFor(const QLocale& ALocale)
{
    // A Swedish locale, for instance, gives 29 here and so gets the English texts.
    if (QivPrimaryLanguageId(ALocale) != 20)
        return DoaNLSPlatformTexts();
    // Starting from the English set means that a text added there but forgotten in one of the
    // cases below shows up in English instead of empty. Both cases now replace each text that
    // DoaNLSPlatformTexts sets, so a new one belongs in three places.
    TDoaNLSTexts t = DoaNLSPlatformTexts();
    // Past the check above the locale is bokmål or nynorsk, so the result is 1 or 2. The default
    // branch would only be reached if the two language functions came to differ, and would then
    // keep the English texts.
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

// The reference stays valid for the rest of the program and always shows the set in use: a caller
// that keeps it sees the new texts after DoaNLSInitialize, while a QString copied from it earlier
// keeps the old wording.
const TDoaNLSTexts& DoaNLSTexts()
{
    return current();
}

// May be called again to change language, since the whole set is replaced each time and nothing of
// the former language remains. Texts already copied into captions or messages are not updated by
// this.
void DoaNLSInitialize(const QLocale& ALocale)
{
    current() = DoaNLSTextsFor(ALocale);
}

namespace {

// Qt ships no bokmål translation of its own dialogs, only a nynorsk one. The texts of the dialogs
// the program shows (the file dialogs, the print dialog and its preview, the page set-up, the
// standard buttons, the edit menus of text fields) are given here in bokmål, ahead of Qt's own
// translations; any other text of Qt falls through to them.
struct TQtText {
    // The class name under which Qt looks the text up. The same source text can stand under
    // several contexts with its own translation: "Close" is listed for both QPlatformTheme and
    // QMdiSubWindow.
    const char* Context;
    // Has to equal Qt's English source text byte for byte, with its "&", line breaks and trailing
    // blanks ("Show " ends in one). A text that differs in a single character is simply not found,
    // and Qt's own translation or the English appears instead.
    const char* Source;
    // Held as UTF-8 and decoded when the translator is built. Place marks such as %1 have to be
    // kept, as Qt fills them in after translating: "%1 File" becomes "%1-fil", which for PDF reads
    // "PDF-fil". An "&" marks the shortcut letter and may sit on another letter than in English.
    const char* Bokmal;
};
// The lookup is case-sensitive, which is why "All Files (*)" and "All files (*)" both have an
// entry. Should the same context and source be listed twice, the later entry wins, because the
// constructor inserts them in order into a hash.
const TQtText kBokmalQtTexts[] = {
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nFant ikke mappen.\nKontroller at du har oppgitt riktig mappenavn."},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nFant ikke filen.\nKontroller at du har oppgitt riktig filnavn."},
    {"QFileDialog", "%1 File", "%1-fil"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 finnes fra før.\nVil du erstatte den?"},
    {"QFileDialog", "&Choose", "&Velg"},
    {"QFileDialog", "&Delete", "&Slett"},
    {"QFileDialog", "&New Folder", "&Ny mappe"},
    {"QFileDialog", "&Open", "&Åpne"},
    {"QFileDialog", "&Rename", "&Gi nytt navn"},
    {"QFileDialog", "&Save", "&Lagre"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "«%1» er skrivebeskyttet.\nVil du likevel slette den?"},
    {"QFileDialog", "All Files (*)", "Alle filer (*)"},
    {"QFileDialog", "All files (*)", "Alle filer (*)"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Er du sikker på at du vil slette «%1»?"},
    {"QFileDialog", "Back", "Tilbake"},
    {"QFileDialog", "Change to detail view mode", "Bytt til detaljert visning"},
    {"QFileDialog", "Change to list view mode", "Bytt til listevisning"},
    {"QFileDialog", "Could not delete directory.", "Kunne ikke slette mappen."},
    {"QFileDialog", "Create New Folder", "Lag ny mappe"},
    {"QFileDialog", "Create a New Folder", "Lag en ny mappe"},
    {"QFileDialog", "Delete", "Slett"},
    {"QFileDialog", "Detail View", "Detaljert visning"},
    {"QFileDialog", "Directories", "Mapper"},
    {"QFileDialog", "Directory:", "Mappe:"},
    {"QFileDialog", "Drive", "Stasjon"},
    {"QFileDialog", "File", "Fil"},
    {"QFileDialog", "File &name:", "Fil&navn:"},
    {"QFileDialog", "File Folder", "Filmappe"},
    {"QFileDialog", "Files", "Filer"},
    {"QFileDialog", "Files of type:", "Filer av typen:"},
    {"QFileDialog", "Find Directory", "Finn mappe"},
    {"QFileDialog", "Folder", "Mappe"},
    {"QFileDialog", "Forward", "Fram"},
    {"QFileDialog", "Go back", "Gå tilbake"},
    {"QFileDialog", "Go forward", "Gå fram"},
    {"QFileDialog", "Go to the parent directory", "Gå til overordnet mappe"},
    {"QFileDialog", "List View", "Listevisning"},
    {"QFileDialog", "List of places and bookmarks", "Oversikt over steder og bokmerker"},
    {"QFileDialog", "Look in:", "Søk i:"},
    {"QFileDialog", "My Computer", "Datamaskinen"},
    {"QFileDialog", "New Folder", "Ny mappe"},
    {"QFileDialog", "Open", "Åpne"},
    {"QFileDialog", "Parent Directory", "Overordnet mappe"},
    {"QFileDialog", "Recent Places", "Nylig brukte steder"},
    {"QFileDialog", "Remove", "Fjern"},
    {"QFileDialog", "Save As", "Lagre som"},
    {"QFileDialog", "Shortcut", "Snarvei"},
    {"QFileDialog", "Show ", "Vis "},
    {"QFileDialog", "Show &hidden files", "Vis &skjulte filer"},
    {"QFileDialog", "Sidebar", "Sidestolpe"},
    {"QFileDialog", "Unknown", "Ukjent"},
    {"QAbstractFileIconProvider", "Drive", "Stasjon"},
    {"QAbstractFileIconProvider", "%1 File", "%1-fil"},
    {"QAbstractFileIconProvider", "File Folder", "Filmappe"},
    {"QAbstractFileIconProvider", "Folder", "Mappe"},
    {"QAbstractFileIconProvider", "Alias", "Alias"},
    {"QAbstractFileIconProvider", "Shortcut", "Snarvei"},
    {"QAbstractFileIconProvider", "Unknown", "Ukjent"},
    {"QFileSystemModel",
     "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer characters or no punctuation marks.",
     "<b>Navnet «%1» kan ikke brukes.</b><p>Prøv et annet navn, med færre tegn eller uten skilletegn."},
    {"QFileSystemModel", "Computer", "Datamaskin"},
    {"QFileSystemModel", "Date Modified", "Sist endret"},
    {"QFileSystemModel", "Invalid filename", "Ugyldig filnavn"},
    {"QFileSystemModel", "Kind", "Type"},
    {"QFileSystemModel", "My Computer", "Datamaskinen"},
    {"QFileSystemModel", "Name", "Navn"},
    {"QFileSystemModel", "Size", "Størrelse"},
    {"QFileSystemModel", "Type", "Type"},
    {"QPlatformTheme", "&No", "&Nei"},
    {"QPlatformTheme", "&Yes", "&Ja"},
    {"QPlatformTheme", "Abort", "Avbryt"},
    {"QPlatformTheme", "Apply", "Bruk"},
    {"QPlatformTheme", "Cancel", "Avbryt"},
    {"QPlatformTheme", "Close", "Lukk"},
    {"QPlatformTheme", "Discard", "Forkast"},
    {"QPlatformTheme", "Help", "Hjelp"},
    {"QPlatformTheme", "Ignore", "Ignorer"},
    {"QPlatformTheme", "N&o to All", "Nei til a&lle"},
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Open", "Åpne"},
    {"QPlatformTheme", "Reset", "Nullstill"},
    {"QPlatformTheme", "Restore Defaults", "Gjenopprett standardverdier"},
    {"QPlatformTheme", "Retry", "Prøv igjen"},
    {"QPlatformTheme", "Save", "Lagre"},
    {"QPlatformTheme", "Save All", "Lagre alle"},
    {"QPlatformTheme", "Yes to &All", "Ja til &alle"},
    {"QGnomeTheme", "&Cancel", "&Avbryt"},
    {"QGnomeTheme", "&Close", "&Lukk"},
    {"QGnomeTheme", "&OK", "&OK"},
    {"QGnomeTheme", "&Save", "&Lagre"},
    {"QGnomeTheme", "Close without Saving", "Lukk uten å lagre"},
    {"QMessageBox", "Hide Details...", "Skjul detaljer ..."},
    {"QMessageBox", "Show Details...", "Vis detaljer ..."},
    {"QInputDialog", "Enter a value:", "Skriv inn en verdi:"},
    {"QLineEdit", "&Copy", "&Kopier"},
    {"QLineEdit", "&Paste", "&Lim inn"},
    {"QLineEdit", "&Redo", "&Gjør om"},
    {"QLineEdit", "&Undo", "&Angre"},
    {"QLineEdit", "Cu&t", "Klipp &ut"},
    {"QLineEdit", "Delete", "Slett"},
    {"QLineEdit", "Select All", "Merk alt"},
    {"QWidgetTextControl", "&Copy", "&Kopier"},
    {"QWidgetTextControl", "&Paste", "&Lim inn"},
    {"QWidgetTextControl", "&Redo", "&Gjør om"},
    {"QWidgetTextControl", "&Undo", "&Angre"},
    {"QWidgetTextControl", "Copy &Link Location", "Kopier &lenkeadresse"},
    {"QWidgetTextControl", "Cu&t", "Klipp &ut"},
    {"QWidgetTextControl", "Delete", "Slett"},
    {"QWidgetTextControl", "Select All", "Merk alt"},
    {"QAbstractSpinBox", "&Select All", "&Merk alt"},
    {"QAbstractSpinBox", "&Step up", "Steg &opp"},
    {"QAbstractSpinBox", "Step &down", "Steg &ned"},
    {"QMdiSubWindow", "&Close", "&Lukk"},
    {"QMdiSubWindow", "&Move", "&Flytt"},
    {"QMdiSubWindow", "&Restore", "&Gjenopprett"},
    {"QMdiSubWindow", "&Size", "&Størrelse"},
    {"QMdiSubWindow", "Close", "Lukk"},
    {"QMdiSubWindow", "Help", "Hjelp"},
    {"QMdiSubWindow", "Ma&ximize", "Ma&ksimer"},
    {"QMdiSubWindow", "Maximize", "Maksimer"},
    {"QMdiSubWindow", "Menu", "Meny"},
    {"QMdiSubWindow", "Mi&nimize", "Mi&nimer"},
    {"QMdiSubWindow", "Minimize", "Minimer"},
    {"QMdiSubWindow", "Restore", "Gjenopprett"},
    {"QMdiSubWindow", "Restore Down", "Gjenopprett ned"},
    {"QMdiSubWindow", "Shade", "Rull opp"},
    {"QMdiSubWindow", "Stay on &Top", "Alltid ø&verst"},
    {"QMdiSubWindow", "Unshade", "Rull ned"},
    {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?", "Filen %1 finnes fra før.\nVil du skrive over den?"},
    {"QPrintDialog",
     "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges and make "
     "sure ranges do not intersect with each other.",
     "%1 har ikke riktig syntaks. Bruk «,» til å skille sider og sideintervaller, «-» til å angi sideintervaller, og "
     "pass på at intervallene ikke overlapper hverandre."},
    {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.", "%1 er en mappe.\nVelg et annet filnavn."},
    {"QPrintDialog", "&Options <<", "&Valg <<"},
    {"QPrintDialog", "&Options >>", "&Valg >>"},
    {"QPrintDialog", "&Print", "&Skriv ut"},
    {"QPrintDialog", "All Pages", "Alle sider"},
    {"QPrintDialog", "Bottom to Top, Left to Right", "Bunn til topp – venstre til høyre"},
    {"QPrintDialog", "Bottom to Top, Right to Left", "Bunn til topp – høyre til venstre"},
    {"QPrintDialog", "Duplex Settings Conflicts", "Konflikter ved tosidig utskrift"},
    {"QPrintDialog", "Even Pages", "Partallssider"},
    {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name.",
     "Du har ikke skrivetilgang til %1.\nVelg et annet filnavn."},
    {"QPrintDialog", "Invalid Pages Definition", "Ugyldig angivelse av sider"},
    {"QPrintDialog", "Left to Right, Bottom to Top", "Venstre til høyre – bunn til topp"},
    {"QPrintDialog", "Left to Right, Top to Bottom", "Venstre til høyre – topp til bunn"},
    {"QPrintDialog", "Local file", "Lokal fil"},
    {"QPrintDialog", "OK", "OK"},
    {"QPrintDialog", "Odd Pages", "Oddetallssider"},
    {"QPrintDialog", "Options 'Pages Per Sheet' and 'Page Set' cannot be used together.\nPlease turn one of those options off.",
     "Valgene «Sider per ark» og «Sidesett» kan ikke brukes sammen.\nSlå av ett av dem."},
    {"QPrintDialog", "Print", "Skriv ut"},
    {"QPrintDialog", "Print To File ...", "Skriv ut til fil ..."},
    {"QPrintDialog", "Print to File (PDF)", "Skriv ut til fil (PDF)"},
    {"QPrintDialog", "Right to Left, Bottom to Top", "Høyre til venstre – bunn til topp"},
    {"QPrintDialog", "Right to Left, Top to Bottom", "Høyre til venstre – topp til bunn"},
    {"QPrintDialog", "The 'From' value cannot be greater than the 'To' value.", "Fra-verdien kan ikke være større enn til-verdien."},
    {"QPrintDialog", "There are conflicts in duplex settings. Do you want to fix them?",
     "Det er konflikter i innstillingene for tosidig utskrift. Vil du rette dem?"},
    {"QPrintDialog", "Top to Bottom, Left to Right", "Topp til bunn – venstre til høyre"},
    {"QPrintDialog", "Top to Bottom, Right to Left", "Topp til bunn – høyre til venstre"},
    {"QPrintDialog", "Write PDF file", "Skriv PDF-fil"},
    {"QPrintPreviewDialog", "Export to PDF", "Eksporter til PDF"},
    {"QPrintPreviewDialog", "First page", "Første side"},
    {"QPrintPreviewDialog", "Fit page", "Tilpass til siden"},
    {"QPrintPreviewDialog", "Fit width", "Tilpass til bredden"},
    {"QPrintPreviewDialog", "Landscape", "Liggende"},
    {"QPrintPreviewDialog", "Last page", "Siste side"},
    {"QPrintPreviewDialog", "Next page", "Neste side"},
    {"QPrintPreviewDialog", "Page Setup", "Sideoppsett"},
    {"QPrintPreviewDialog", "Page setup", "Sideoppsett"},
    {"QPrintPreviewDialog", "Portrait", "Stående"},
    {"QPrintPreviewDialog", "Previous page", "Forrige side"},
    {"QPrintPreviewDialog", "Print", "Skriv ut"},
    {"QPrintPreviewDialog", "Print Preview", "Forhåndsvisning"},
    {"QPrintPreviewDialog", "Show facing pages", "Vis sider side om side"},
    {"QPrintPreviewDialog", "Show overview of all pages", "Vis oversikt over alle sidene"},
    {"QPrintPreviewDialog", "Show single page", "Vis én side"},
    {"QPrintPreviewDialog", "Zoom in", "Forstørr"},
    {"QPrintPreviewDialog", "Zoom out", "Forminsk"},
    {"QPrintPropertiesDialog", "Advanced Option Conflicts", "Konflikter i avanserte valg"},
    {"QPrintPropertiesDialog", "Job Options", "Jobbvalg"},
    {"QPrintPropertiesDialog", "Page Setup Conflicts", "Konflikter i sideoppsettet"},
    {"QPrintPropertiesDialog", "Printer Properties", "Skriveregenskaper"},
    {"QPrintPropertiesDialog", "There are conflicts in page setup options. Do you want to fix them?",
     "Det er konflikter i innstillingene for sideoppsett. Vil du rette dem?"},
    {"QPrintPropertiesDialog", "There are conflicts in some advanced options. Do you want to fix them?",
     "Det er konflikter i noen avanserte valg. Vil du rette dem?"},
    {"QPrintPropertiesWidget", "Advanced", "Avansert"},
    {"QPrintPropertiesWidget", "Page", "Side"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     "Det er konflikter i noen valg. Rett dem."},
    {"QPageSetupWidget", "Custom", "Tilpasset"},
    {"QPageSetupWidget", "Height:", "Høyde:"},
    {"QPageSetupWidget", "Inches (in)", "Tommer (in)"},
    {"QPageSetupWidget", "Landscape", "Liggende"},
    {"QPageSetupWidget", "Margins", "Marger"},
    {"QPageSetupWidget", "Millimeters (mm)", "Millimeter (mm)"},
    {"QPageSetupWidget", "Orientation", "Retning"},
    {"QPageSetupWidget", "Page Layout", "Sideoppsett"},
    {"QPageSetupWidget", "Page order:", "Rekkefølge:"},
    {"QPageSetupWidget", "Page size:", "Sidestørrelse:"},
    {"QPageSetupWidget", "Pages per sheet:", "Sider per ark:"},
    {"QPageSetupWidget", "Paper", "Papir"},
    {"QPageSetupWidget", "Paper source:", "Papirkilde:"},
    {"QPageSetupWidget", "Points (pt)", "Punkter (pt)"},
    {"QPageSetupWidget", "Portrait", "Stående"},
    {"QPageSetupWidget", "Reverse landscape", "Omvendt liggende"},
    {"QPageSetupWidget", "Reverse portrait", "Omvendt stående"},
    {"QPageSetupWidget", "Width:", "Bredde:"},
    {"QPageSetupWidget", "bottom margin", "bunnmarg"},
    {"QPageSetupWidget", "left margin", "venstremarg"},
    {"QPageSetupWidget", "right margin", "høyremarg"},
    {"QPageSetupWidget", "top margin", "toppmarg"},
    {"QPrintSettingsOutput", "Collate", "Sorter"},
    {"QPrintSettingsOutput", "Color", "Farger"},
    {"QPrintSettingsOutput", "Color Mode", "Fargemodus"},
    {"QPrintSettingsOutput", "Copies", "Eksemplarer"},
    {"QPrintSettingsOutput", "Copies:", "Eksemplarer:"},
    {"QPrintSettingsOutput", "Current Page", "Denne siden"},
    {"QPrintSettingsOutput", "Double Sided Printing", "Tosidig utskrift"},
    {"QPrintSettingsOutput", "Grayscale", "Gråtoner"},
    {"QPrintSettingsOutput", "Long side binding", "Innbinding på langsiden"},
    {"QPrintSettingsOutput", "Off", "Av"},
    {"QPrintSettingsOutput", "Options", "Valg"},
    {"QPrintSettingsOutput", "Output Settings", "Utskriftsvalg"},
    {"QPrintSettingsOutput", "Page Set:", "Sidesett:"},
    {"QPrintSettingsOutput", "Pages", "Sider"},
    {"QPrintSettingsOutput", "Pages from", "Sider fra"},
    {"QPrintSettingsOutput", "Print all", "Skriv ut alle"},
    {"QPrintSettingsOutput", "Print range", "Utskriftsområde"},
    {"QPrintSettingsOutput", "Reverse", "Baklengs"},
    {"QPrintSettingsOutput", "Selection", "Utvalg"},
    {"QPrintSettingsOutput", "Short side binding", "Innbinding på kortsiden"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Angi sider eller sideintervaller skilt med komma. Et intervall er to sidetall skilt med bindestrek. For "
     "eksempel skriver «3,5-7,9» ut side 3, 5, 6, 7 og 9."},
    {"QPrintSettingsOutput", "to", "til"},
    {"QPrintWidget", "&Name:", "&Navn:"},
    {"QPrintWidget", "Location:", "Plassering:"},
    {"QPrintWidget", "Output &file:", "&Utfil:"},
    {"QPrintWidget", "P&roperties", "&Egenskaper"},
    {"QPrintWidget", "Preview", "Forhåndsvis"},
    {"QPrintWidget", "Printer", "Skriver"},
    {"QPrintWidget", "Type:", "Type:"},
    {"QCupsJobWidget", "Hold Indefinitely", "Hold på ubestemt tid"},
    {"QCupsJobWidget", "Print Immediately", "Skriv ut med en gang"},
    {"QCupsJobWidget", "Scheduled printing:", "Planlagt utskrift:"},
    {"QCupsJobWidget", "Secret", "Hemmelig"},
    {"QCupsJobWidget", "Specific Time", "Valgt tidspunkt"},
    {"QCupsJobWidget", "Top Secret", "Strengt hemmelig"},
    {"QCupsJobWidget", "Weekend (Saturday to Sunday)", "Helg (lørdag og søndag)"},
};

// A translator that answers from the table above instead of a loaded .qm file. It knows only what
// is in the table and leaves every other text to the translators installed before it.
class TBokmalQtTranslator : public QTranslator {
public:
    TBokmalQtTranslator()
    {
        // Decoding and hashing happen once here, so that each lookup made while a dialog is being
        // built costs one hash access rather than a walk through the table.
        for (const TQtText& text : kBokmalQtTexts)
            fTexts.insert(Key(text.Context, text.Source), QString::fromUtf8(text.Bokmal));
    }
    // The disambiguation and the plural count are ignored: a context and source have one
    // translation whatever is passed for these. A text that needed different plural forms could
    // not be given through this table.
    QString translate(const char* AContext, const char* ASource, const char*, int) const override
    {
        // A text that is not in the table gives a null QString, and that is what makes Qt go on to
        // the next translator. Returning an empty but non-null string, or the source text, would
        // stop the search here and hide Qt's nynorsk translation.
        return fTexts.value(Key(AContext, ASource));
    }
    // The base class judges by loaded file data, of which there is none here, and would report an
    // empty translator. Qt does not announce a language change for an empty translator when it is
    // installed, so open windows would not be told to renew their texts.
    bool isEmpty() const override { return false; }

private:
    // Used both for filling and for searching the hash, so the two cannot drift apart. A null
    // pointer counts as an empty string.
    static QByteArray Key(const char* AContext, const char* ASource)
    {
        // The separator keeps the two parts distinct: without it, context "AB" with text "C" and
        // context "A" with text "BC" would share one key. "Open" in the file dialog is stored as
        // QFileDialog, the byte 4, then Open.
        return QByteArray(AContext ? AContext : "") + '\x04' + QByteArray(ASource ? ASource : "");
    }
    QHash<QByteArray, QString> fTexts;
};

// Qt's own qtbase translation. Stays null when no file could be loaded, which is what the result
// of QivUseNorwegianLocale reports.
std::unique_ptr<QTranslator> gQtTranslator;
// Also serves as the mark that the translators are already in place: it is set on the first
// QivUseNorwegianLocale, whether or not Qt's own file was found, and cleared by
// QivForgetNorwegianLocale.
std::unique_ptr<QTranslator> gBokmalTranslator;
// The default locale from before the switch; empty while no switch is in force.
std::optional<QLocale> gLocaleBefore;
} // namespace

// Makes bokmål in Norway the default locale and installs the translators, for which the
// application object must exist. The result tells only whether Qt's own translation was loaded: on
// false the locale and the bokmål table are still in use, and Qt's remaining texts stay
// untranslated by this function. Calling it again is harmless and gives the same answer.
bool QivUseNorwegianLocale()
{
    const QLocale norwegian(QLocale::NorwegianBokmal, QLocale::Norway);
    // Saved only on the first call. A second call would otherwise store the Norwegian locale as
    // the former one, and QivForgetNorwegianLocale could no longer bring back the original.
    if (!gLocaleBefore)
        gLocaleBefore = QLocale();
    // Repeated on every call, so a default that other code has changed in the meantime becomes
    // Norwegian again. It precedes the translators, so code that reacts to the language change
    // they cause already formats with the Norwegian locale.
    QLocale::setDefault(norwegian);
    // Installing a second pair would replace the objects the application still points to. This
    // also means that a missing Qt translation is not searched for again until
    // QivForgetNorwegianLocale has been called.
    if (gBokmalTranslator)
        return gQtTranslator != nullptr;
    // Held locally until a load succeeds; if both attempts fail it is destroyed at the end of the
    // function without ever having been installed.
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // A bokmål file is tried first, so it would be used if the folder had one; nynorsk is loaded
    // only when that attempt fails.
    if (translator->load(norwegian, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
        translator->load(QLocale(QLocale::NorwegianNynorsk, QLocale::Norway), QStringLiteral("qtbase"),
                         QStringLiteral("_"), folder)) {
        // The application keeps a plain pointer and does not take ownership. Moving the unique_ptr
        // into the global afterwards leaves the object at the same address, so that pointer stays
        // good.
        QCoreApplication::installTranslator(translator.get());
        gQtTranslator = std::move(translator);
    }
    // Installed last, asked first: the dialogs' texts in bokmål before Qt's nynorsk.
    gBokmalTranslator = std::make_unique<TBokmalQtTranslator>();
    QCoreApplication::installTranslator(gBokmalTranslator.get());
    return gQtTranslator != nullptr;
}

// Undoes QivUseNorwegianLocale and leaves the globals as they were before it, so the pair can be
// run again. Each part is checked by itself, which makes a call without a preceding switch do
// nothing. The environment variables set by TQivNorwegianMachineLocale are not touched.
void QivForgetNorwegianLocale()
{
    if (gBokmalTranslator) {
        // Taken off the application's list before the object is destroyed, as that list holds only
        // a plain pointer to it.
        QCoreApplication::removeTranslator(gBokmalTranslator.get());
        gBokmalTranslator.reset();
    }
    if (gQtTranslator) {
        QCoreApplication::removeTranslator(gQtTranslator.get());
        gQtTranslator.reset();
    }
    if (gLocaleBefore) {
        // Restores the saved locale even if other code has set a different default since the
        // switch. Emptying the saved value afterwards lets the next switch record the default
        // afresh.
        QLocale::setDefault(*gLocaleBefore);
        gLocaleBefore.reset();
    }
}

namespace {
// The variables Qt reads for the machine's dates, numbers, money and measures.
constexpr const char* kMachineLocaleVariables[] = {"LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MEASUREMENT",
                                                   "LC_PAPER"};
// Language, territory and character set in the form the LC_ variables take. Qt reads the language
// and territory from such a name and formats with its own locale data.
constexpr char kMachineLocaleBokmal[] = "nb_NO.UTF-8";
} // namespace

// Changes what Qt takes for the machine's locale, whereas QivUseNorwegianLocale changes only the
// program's default. Needs to run before the application object is created, and the object should
// live until that has happened, since the destructor then resets the C library. The C locale's
// name is copied because a later setlocale may overwrite the returned text. If the machine's
// locale cannot be set, nothing is stored and the destructor does nothing.
TQivNorwegianMachineLocale::TQivNorwegianMachineLocale()
{
    // The C library's locale as the application object would set it from the machine's environment.
    if (const char* machine = std::setlocale(LC_ALL, ""))
        fCLocale = QByteArray(machine);
    // LC_ALL would override the rest: what it set for the character set, the messages and the order
    // of letters it goes on setting through their own variables.
    if (qEnvironmentVariableIsSet("LC_ALL")) {
        // Copied first, since the variable is removed below. With LC_ALL=en_US.UTF-8, the three
        // variables that follow become en_US.UTF-8, LC_ALL disappears, and dates, numbers, money
        // and measures become nb_NO.UTF-8.
        const QByteArray all = qgetenv("LC_ALL");
        // Without this step, removing LC_ALL would let these three fall back to their own former
        // values or to LANG, and the character set or the language of messages could change along
        // with the formats.
        for (const char* name : {"LC_CTYPE", "LC_MESSAGES", "LC_COLLATE"})
            qputenv(name, all);
        // As long as LC_ALL is set it outranks the single variables, and the Norwegian values
        // written below would have no effect.
        qunsetenv("LC_ALL");
    }
    // Qt reads these whenever it looks at the machine's locale again, so they stay for the program's
    // life (and the programs it starts).
    for (const char* name : kMachineLocaleVariables)
        qputenv(name, kMachineLocaleBokmal);
}

// Puts back only the C library's locale; the environment keeps its Norwegian values. It matters
// for C functions such as printf and strtod, which would otherwise use the decimal comma of nb_NO
// where the machine's own locale may have a point.
TQivNorwegianMachineLocale::~TQivNorwegianMachineLocale()
{
    // The C library took its locale from the environment with the application object: it gets the
    // machine's own back, so that nothing written or read through it changes with this.
    if (fCLocale)
        std::setlocale(LC_ALL, fCLocale->constData());
}
