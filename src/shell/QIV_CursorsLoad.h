#pragma once
// The program's own drag cursors, installed as the screen cursors the drag objects use.
#include "basis/QIV_Basis.h"

constexpr TCursor crQivDragPlus = 201;       // "QIVDRAGPLUS"
constexpr TCursor crQivDragMinus = 202;      // "QIVDRAGMINUS"
constexpr TCursor crQivMultiDragPlus = 203;  // "QIVMULTIDRAGPLUS"
constexpr TCursor crQivMultiDragMinus = 204; // "QIVMULTIDRAGMINUS"

// Loads the four cursors and installs them under 201..204; start-up calls it once the
// application object exists.
void QivLoadCursors();
