#pragma once
// Start-up wiring shared by the GUI and the command line: where the documents
// folder and the shipped files are, the real settings store, the translation
// component, and the pumping delay.
#include <memory>
#include <string>

namespace lumen {

class TranslationComponent;

// Points the core at the documents folder and the program's folders (the
// executable's folder, and share/lumencerto on an installed Unix layout) and
// installs the real settings store. Needs a Q(Core)Application.
void InitProgramEnvironment();

// Creates the program-wide translation component (replacing any earlier one);
// it looks for bare language file names in WorkDir, then the program folders.
TranslationComponent& CreateTranslationComponent();
void ReleaseTranslationComponent();

// Waits in slices of at most 50 ms, processing pending events; <= 0 returns at once.
void Delay(int milliseconds);

}  // namespace lumen
