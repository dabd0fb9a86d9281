#pragma once
// The layouts of one table as their editor lists and writes them, declared for the dataset kit:
// the search trees' own layouts, or the initial layouts of the search form. A new layout is of
// the table and gets its id from the sequence of its kind.
#include "forms/QIV_DatasetKit.h"

TQivDatasetDecl QivSearchTreeLayouts(bool ASearchTrees, int ATableID);
