#pragma once
// What the registration dialogs look up on the database, without a window: the person search of
// the set-up tabs, the person roles of a process, the recording units, base materials and film
// formats their lists offer, and a new person of the universe.
#include "basis/QIV_Basis.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

// The person search of the set-up tabs: the persons of the universe bound as :univers (and those
// of none), by name; with a text, only those whose upper-cased name is like :navn (escaped by \).
QString QivInnlegging_PersonSokSQL(bool AMedTekst);

// The person roles of a process: each name with its id.
QList<QPair<QString, QVariant>> QivInnlegging_PersonRoller(IQivDBServices& AServices);
// The names of the recording units, digital or analog, in order.
QStringList QivInnlegging_Opptaksenheter(IQivDBServices& AServices, bool ADigital);
QStringList QivInnlegging_Basematerialer(IQivDBServices& AServices);
// The film formats of a reflex copy, or of a film.
QStringList QivInnlegging_Filmformater(IQivDBServices& AServices, bool ARefleksKopi);
