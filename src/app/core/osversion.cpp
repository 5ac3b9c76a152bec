/*
 * Maps Windows version numbers to the program's version codes with a fixed table on major, minor,
 * build, service pack and product type. Codes with a 32-on-64 variant get one added under WOW64.
 */
#include "osversion.h"

namespace lumen {

std::uint16_t VersionCodeFromInfo(const OsVersionInfo& v, bool wow64) {
  std::uint16_t code = 0;
  if (v.major == 4) {
    if (v.minor == 0) {
      if (v.build == 950 || v.build == 970) code = 1;
      else if (v.build == 1212) code = 3;
      else if (v.build == 1381) code = 8;
      else code = 2;
    } else if (v.minor == 1) {
      code = v.build == 1998 ? 4 : 5;
    } else {
      code = 7;
    }
  } else if (v.major == 5) {
    if (v.minor == 0) {
      code = 9;
    } else if (v.minor == 1 || v.minor == 2) {
      if (v.build == 2600) code = (v.servicePackMajor == 2 || v.servicePackMajor == 3) ? 17 : 16;
      else if (v.build == 3790 && v.productType == 1) code = 18;
      else if (v.build == 3790 && (v.productType == 2 || v.productType == 3)) code = 19;
      else code = 17;
    } else {
      code = 17;
    }
  } else if (v.major == 6) {
    if (v.minor == 0) code = (v.build == 6001 && v.productType == 3) ? 23 : 21;
    else if (v.minor == 1) code = 24;
    else code = 21;
  }
  // Only the listed codes have a WOW64 variant; for example, 6.1 gives 24, and under WOW64 it
  // gives 25.
  if (wow64 && (code == 17 || code == 19 || code == 21 || code == 23 || code == 24)) ++code;
  return code;
}

}  // namespace lumen
