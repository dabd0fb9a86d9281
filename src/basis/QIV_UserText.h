#pragma once
// The words the user reads of a failure, wherever the program shows them: a message (every
// message's text goes through QivUserText, QIV_Interaction.h), a list of failed files, a log, a
// label. A refusal of the application's own (ORA-20000 to ORA-20999, the numbers the database's
// packages raise for the user) shows its words alone, without its code and without the class of
// the exception that carried it; the code and class go to the debug window.
#include "basis/QIV_Interaction.h"

#include <QString>
#include <exception>

// Whether the text names the class of a failure that is no refusal: a list of failed files names
// the kind of each failure ("EEnkeltBildeProblem: Finner ikke filen: ..."), a message does not.
enum TQivErrorClass { ecWithoutClass, ecWithClass };

// A refusal: its words alone. Any other failure: its message (server errors keep their codes),
// after its class with ecWithClass. Callable on any thread.
QString QivUserText(const std::exception& AError, TQivErrorClass AClass = ecWithoutClass);
