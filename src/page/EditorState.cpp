// EditorState.cpp - the pattern editor's process-wide state, empty at start-up.
#include "page/EditorState.h"

PatternEntry editedEntry;
int editingDefault = 0;
int editorInitialising = 0;
