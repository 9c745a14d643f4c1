// EditorState.cpp - the pattern editor's process-wide state, empty at start-up.
#include "plugin/EditorState.h"

PatternEntry editedEntry;
int editingDefault = 0;
os::WindowHandle editorWindow = nullptr;
int editorInitialising = 0;
