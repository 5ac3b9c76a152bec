/*
 * Builds the cartridge messages by number from translated keys. Two-line messages join their parts
 * with a carriage return. Message 7 puts the record count into its first line. The count goes in
 * after translation, so each language's text keeps the "%s" place.
 */
#include "cartridgemessage.h"

#include "app/core/translation.h"

namespace lumen {

std::string CartridgeMessage(int number, const std::string& count) {
  switch (number) {
    case 1:
      return Translate("ESTA OPERACAO DESTRUIRA TODOS OS REGISTROS CONTIDOS NO CARTUCHO") + "\r" +
             Translate("DESEJA CONTINUAR MESMO ASSIM?");
    case 2:
      return Translate("FOI DETECTADO UM PROBLEMA NA LIMPEZA DO SEU CARTUCHO") + "\r" +
             Translate("E RECOMENDAVEL QUE VOCÊ FACA UMA NOVA LIMPEZA");
    case 3:
      return Translate("NENHUM CARTUCHO CONECTADO A PORTA PARALELA");
    case 4:
      return Translate("LIMPEZA EFETUADA COM SUCESSO");
    case 5:
      return Translate("NAO HA REGISTROS PARA COLETA");
    case 6:
      return Translate("NAO FOI POSSIVEL LER O CARTUCHO");
    case 7: {
      std::string first = Translate("FORAO COLETADOS %s REGISTROS DO CARTUCHO");
      if (!count.empty()) {
        const auto pos = first.find("%s");
        // Only the first "%s" is replaced. An empty count, or a translation without "%s", leaves
        // the line as translated.
        if (pos != std::string::npos) first.replace(pos, 2, count);
      }
      return first + "\r" + Translate("DESEJA APAGAR O CARTUCHO?");
    }
    default:
      // Any other number gives an empty string.
      return {};
  }
}

}  // namespace lumen
