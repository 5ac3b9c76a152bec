// Clock files: the initialisation-file document and the clock's attributes
// and schedule tables read from it. A document gives back the bytes it was
// made of; a key written is read back, the other keys stay as they were; a
// schedule table that loads stores and loads again to the same table.
#include <string>

#include "app/core/errors.h"
#include "fuzzsupport.h"
#include "serial/core/clockfile.h"
#include "serial/core/profile.h"

using namespace lumen;

namespace {

template <typename Loaded, typename Table>
void TableRoundTrip(const ProfileDocument& document, Loaded (*read)(const ProfileDocument&, const std::string&),
                    void (*write)(ProfileDocument&, const Table&)) {
  Loaded loaded;
  try {
    loaded = read(document, "fuzz.ini");
  } catch (const LumenError&) {
    return;  // a missing or unreadable key: refused whole
  }
  ProfileDocument copy = document;
  write(copy, loaded.table);
  const Loaded again = read(ProfileDocument::FromBytes(copy.ToBytes()), "fuzz.ini");
  LUMEN_FUZZ_CHECK(again.table == loaded.table);
  LUMEN_FUZZ_CHECK(again.invalid == loaded.invalid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::AsText(data, size);
  const ProfileDocument document = ProfileDocument::FromBytes(bytes);
  LUMEN_FUZZ_CHECK(document.ToBytes() == bytes);

  const std::optional<std::string> numero = document.Find(kSectionAtributos, kKeyNumero);
  document.Read(kSectionAtributos, kKeyDescricao);
  ClockNumberFromCaption(document.Read(kSectionAtributos, kKeyPorta));

  // A port written is read back in any case of its names; the number stays.
  ProfileDocument changed = document;
  changed.Write(kSectionAtributos, kKeyPorta, "COM7");
  const ProfileDocument reread = ProfileDocument::FromBytes(changed.ToBytes());
  LUMEN_FUZZ_CHECK(reread.Find("atributos", "PORTA") == std::optional<std::string>("COM7"));
  LUMEN_FUZZ_CHECK(reread.Find(kSectionAtributos, kKeyNumero) == numero);

  TableRoundTrip<LoadedOperationSchedules, THorariosOperacao>(document, ReadOperationSchedules,
                                                                WriteOperationSchedules);
  TableRoundTrip<LoadedSirenSchedules, THorariosSirene>(document, ReadSirenSchedules, WriteSirenSchedules);
  return 0;
}
