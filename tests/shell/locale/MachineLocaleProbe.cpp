// Tells how Qt writes a date and a number in the machine's locale, the character set and the C
// locale left behind, with the program's bokmål machine locale held while the application object
// is made (--norsk) or without it.
#include "shell/DoaNLS.h"

#include <QGuiApplication>
#include <QDateTime>
#include <QLocale>
#include <QTextStream>

#include <clocale>
#include <optional>

int main(int argc, char** argv)
{
    std::optional<TQivNorwegianMachineLocale> norwegian;
    if (argc > 1 && qstrcmp(argv[1], "--norsk") == 0)
        norwegian.emplace();
    QGuiApplication app(argc, argv);
    norwegian.reset();
    const QLocale machine = QLocale::system();
    QTextStream out(stdout);
    out << machine.toString(QDateTime(QDate(2026, 12, 13), QTime(21, 42)), QLocale::ShortFormat) << '\n'
        << machine.toString(38.8) << '\n'
        << qgetenv("LC_CTYPE") << '\n'
        << std::setlocale(LC_ALL, nullptr) << '\n';
    return 0;
}
