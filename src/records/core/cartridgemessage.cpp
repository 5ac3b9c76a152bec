/*
 * Builds the text of each numbered cartridge message from translated keys, joining the two lines
 * of a two-part message with a carriage return.
 */
#include "cartridgemessage.h"

#include "app/core/translation.h"

namespace lumen {

std::string CartridgeMessage(int number, const std::string& count) {
  switch (number) {
    case kMsgConfirmErase:
      return Translate("ESTA OPERACAO DESTRUIRA TODOS OS REGISTROS CONTIDOS NO CARTUCHO") + "\r" +
             Translate("DESEJA CONTINUAR MESMO ASSIM?");
    case kMsgEraseProblem:
      return Translate("FOI DETECTADO UM PROBLEMA NA LIMPEZA DO SEU CARTUCHO") + "\r" +
             Translate("E RECOMENDAVEL QUE VOCÊ FACA UMA NOVA LIMPEZA");
    case kMsgNoCartridge:
      return Translate("NENHUM CARTUCHO CONECTADO A PORTA PARALELA");
    case kMsgEraseDone:
      return Translate("LIMPEZA EFETUADA COM SUCESSO");
    case kMsgNothingToCollect:
      return Translate("NAO HA REGISTROS PARA COLETA");
    case kMsgCannotRead:
      return Translate("NAO FOI POSSIVEL LER O CARTUCHO");
    case kMsgCollectedEraseOffer: {
      std::string first = Translate("FORAO COLETADOS %s REGISTROS DO CARTUCHO");
      // With an empty count, the placeholder is left in the translated first line.
      // RunCollectionDialogue passes the counted records as decimal text, for example "12" for
      // twelve.
      if (!count.empty()) first = FillPlaceholder(first, count);
      return first + "\r" + Translate("DESEJA APAGAR O CARTUCHO?");
    }
    default:
      // Any number outside 1..7, including 0, falls through to an empty string.
      return {};
  }
}

}  // namespace lumen
