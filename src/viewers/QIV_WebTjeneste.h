#pragma once
// The web image and document service of the collection: its address, and the pages the viewers
// open in it.
#include <QString>

// The service's base address without a closing "/"; a site sets its own in KOLVANE_WEB_TJENESTE.
QString QivWebTjeneste();
// The JPEG picture of a media group unit (web_hent_bilde.php), as the natural-history object's
// "Last bilde" loads it.
QString QivWebBildeAdresse(int i_mediagruppeEnhetsID);
