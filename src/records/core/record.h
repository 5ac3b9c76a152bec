#pragma once
// The 11-byte punch record of cartridges and clocks, its unpacked form and
// the decoded text record that layouts turn into output lines.
#include <cstdint>
#include <functional>
#include <string>

#include "scanner.h"

namespace lumen {

// One decoded punch. Texts are Windows-1252 (digits in practice).
struct TRegistros {
  std::string Ano;         // "2009"
  std::string Matricula;   // the 14 badge digits
  std::string Empresa;     // no decoder fills it
  std::string NumRelogio;  // two digits
  std::string Dia;
  std::string Mes;
  std::string Hora;
  std::string Minuto;
  std::uint8_t Acesso = 0;  // 0 entry, 1 exit
};

// Checks the date and time of a raw element and, when they pass, rewrites it
// in place in the unpacked form; otherwise leaves it unchanged and returns false.
bool UnpackRecord(RecordElement& element);

// The text fields of an unpacked element (no validity check).
TRegistros DecodeFields(std::uint8_t clockNumber, const RecordElement& unpacked);
// A decoded record is valid with a badge that is neither blank nor all zeros
// and a day other than "00".
bool IsValidRecord(const TRegistros& record);

// Decodes an unpacked element; a valid record goes to `convert`, an invalid one
// is reported ("REGISTRO INVALIDO"). Returns whether the record was valid.
bool DecodeRecord(std::uint8_t clockNumber, const RecordElement& unpacked,
                  const std::function<void(const TRegistros&)>& convert);
// The same, converting through ConvertRecord(ArquivoSaida, ArqPersonal, record).
bool DecodeRecord(std::uint8_t clockNumber, const RecordElement& unpacked);

}  // namespace lumen
