#pragma once
// The words the user reads of a failure, wherever the program shows them: a message (every
// message's text goes through QivUserText, QIV_Interaction.h), a list of failed files, a log, a
// label. A failure of the server's shows its words alone, without its code ("ORA-00904: ") and
// without the class of the exception that carried it; the code and class go to the debug window.
// So does a refusal of the application's own (ORA-20000 to ORA-20999, the numbers the database's
// packages raise for the user). Only the SQL window shows the server's errors as they came.
#include "basis/QIV_Interaction.h"

#include <QString>
#include <exception>

// Whether the text names the class of a failure that is no refusal: a list of failed files names
// the kind of each failure ("EEnkeltBildeProblem: Finner ikke filen: ..."), a message does not.
enum TQivErrorClass { ecWithoutClass, ecWithClass };

// A failure of the server's (a refusal, an error): its words alone. Any other failure: its
// message, after its class with ecWithClass. Callable on any thread.
QString QivUserText(const std::exception& AError, TQivErrorClass AClass = ecWithoutClass);
