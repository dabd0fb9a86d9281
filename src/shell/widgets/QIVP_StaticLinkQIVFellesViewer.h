#pragma once
// Links the common viewer package into the program: its RegisterPackage is recorded under the
// package file name "QIVFellesViewer.bpl", so that start-up registers it with the host and it
// counts as loaded under "QIVFELLESVIEWER.BPL". Recording it again changes nothing.
void QivStaticLinkQIVFellesViewer();
// Forgets the record again at the end of the program (the package list is gone by then).
void QivStaticUnlinkQIVFellesViewer();
