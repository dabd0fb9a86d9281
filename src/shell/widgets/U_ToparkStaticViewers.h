#pragma once
// Links the archive's two viewer packages into the program: the document viewer's under
// "QIVTOPARK.BPL" and the case viewer's under "QIVTOPARK2.BPL", so that start-up registers them
// with the host and they count as loaded. Recording them again changes nothing.
void QivStaticLinkTopark();
// Forgets the records again at the end of the program.
void QivStaticUnlinkTopark();
