// Regenerates data/"LayOut LumenCerto.lsf" from the initial items, so the
// shipped layout is always what the program itself would write.
#include <iostream>

#include "app/core/settings.h"
#include "app/core/translation.h"
#include "records/core/layout.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "usage: lumen-layoutgen DATA_DIR OUTPUT.lsf\n";
    return 2;
  }
  try {
    lumen::TranslationComponent translator({argv[1]});
    translator.LanguageActive("ptBrasil.rez");
    lumen::SetTranslationComponent(&translator);
    lumen::Settings.ArquivoIdioma = "ptBrasil.rez";
    lumen::Layout layout{};
    lumen::InitItems(layout, true);
    lumen::WriteLayout(argv[2], layout);
    lumen::SetTranslationComponent(nullptr);
  } catch (const std::exception& e) {
    std::cerr << "lumen-layoutgen: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
