#pragma once
// The archive case viewer's datasets, declared for the dataset kit: the case by its id (written
// by the dataset itself, by ROWID, within the session's transaction) and the short list of events.
#include "forms/QIV_DatasetKit.h"

QList<TQivDatasetDecl> ToparkSakDatasett();
