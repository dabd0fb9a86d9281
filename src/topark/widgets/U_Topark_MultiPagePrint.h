#pragma once
// All pages of an archive document printed in page order, each page fitted to the paper with a
// margin of one centimetre and centred, as a print job of its own (into a PDF file the pages go as
// the pages of that one file).
#include "topark/U_Topark_MultiPageSave.h"

class QPrinter;

// Prints on the printer given, or on the default printer, as a job among the running jobs (the
// job holds the printer). A document without pages prints nothing and says so.
TQivTask ToparkMultiPagePrint(const QivRef<IQivDBServices>& i_dbServices, TQivMetaData_Table* i_objectType, int i_dokNr,
                              TToparkPageFilter i_filter, std::shared_ptr<QPrinter> i_printer = nullptr);
