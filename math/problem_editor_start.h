// What the problem editor sets up once at its start, before it reads any paper: a program or test
// that reads, lays out and exports papers as the problem editor does starts the same way.
#pragma once

// The drawing cache with the installed-font list, which every face a paper names is looked up in
// (a face missing from the list leaves its text in the default face), and the node classes and
// families papers are read, copied and typed through. A second call changes nothing.
void StartProblemEditorModel();
